// The round-trip registry: every described type, with its values made and checked in every
// form (compact, pretty and canonical JSON, JSON values, YAML, and through Python dicts).
//
// A described type joins by one line in the group file of its library (types_*.cc);
// roundtrip_test.cc fails for a described type that no group names.
#pragma once

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/value.h"

namespace tolm::roundtrip {

struct RoundTripType {
  std::string_view name;  // as the type is named in its codec's definition
  // Makes value `seed` and checks that every form reads back equal and that YAML is
  // written again to the same bytes; the failure names the form and shows the text.
  std::expected<void, std::string> (*check)(std::uint64_t seed);
  // The JSON value of value `seed`, made within the signed 64-bit range, from which a
  // Python dict is built.
  codec::Value (*sample_value)(std::uint64_t seed);
  // Whether `back` (the JSON value of that dict) reads as value `seed`.
  std::expected<void, std::string> (*check_value)(std::uint64_t seed, codec::Value back);
};

// Every registered type, in group order.
const std::vector<RoundTripType>& all_types();
const RoundTripType* find_type(std::string_view name);

// The nesting bound of every reader, counted in the JSON form (the top-level container is
// level one): the deepest values made reach it.
inline constexpr int kDepthBound = 127;

// The nesting of a JSON value: 0 for a scalar, 1 for a container of scalars.
int depth_of(const codec::Value& v);

// Registers the samples of field checks and installs the stand-in prompt engine (samples.cc);
// all_types() calls it once.
void add_samples();

// The failure text of a form: what was written, cut to a readable length.
std::string form_failure(std::string_view form, std::string_view what, std::string_view text);

// The described records and unions (full names) that the generator makes somewhere in this
// program, noted at start-up: the registered types and every type reached through them.
const std::set<std::string>& reached_types();

// Values per type in a normal run; TOLM_ROUNDTRIP_ITERATIONS raises it.
std::uint64_t iterations(std::uint64_t normal);

}  // namespace tolm::roundtrip
