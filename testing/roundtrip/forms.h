// Checks of one value in every form, and the registry entry of a type. Heavy: include it
// only in the group files (types_*.cc), each instantiating its types once.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>

#include "generate.h"
#include "roundtrip.h"
#include "samples.h"
#include "tolm/codec/define.h"
#include "tolm/codec/entry.h"
#include "tolm/codec/yaml_codec.h"
#include "tolm/prompt/canonical_json.h"

namespace tolm::roundtrip {

template <class T>
std::expected<void, std::string> read_back(std::string_view form, std::string_view text,
                                           const codec::ReadResult<T>& back, const T& value) {
  if (!back) return std::unexpected(form_failure(form, back.error().to_string(), text));
  bool same;
  if constexpr (std::equality_comparable<T>) {
    same = *back == value;
  } else {
    // A few client documents have no equality: their JSON values are compared.
    same = codec::encode_value(*back) == codec::encode_value(value);
  }
  if (!same) {
    auto json = codec::encode_json(*back);
    return std::unexpected(form_failure(
        form, "read back different:\n" + (json ? *json : json.error().message), text));
  }
  return {};
}

template <class T>
std::expected<void, std::string> check_forms(const T& value) {
  for (bool pretty : {false, true}) {
    auto json = codec::encode_json(value, {.pretty = pretty, .non_finite = codec::NonFinite::Fail});
    std::string_view form = pretty ? "pretty JSON" : "compact JSON";
    if (!json) return std::unexpected(form_failure(form, "refused: " + json.error().message, ""));
    if (auto r = read_back(form, *json, codec::decode_json<T>(*json), value); !r) return r;
  }
  // The canonical form sorts the members of every object, so a JSON value held in a
  // record comes back sorted: the canonical text read back must give the same text again.
  codec::Value tree = codec::encode_value(value);
  std::string canonical = codec::to_canonical_json(tree);
  auto canonical_back = codec::decode_json<T>(canonical);
  if (!canonical_back) {
    return std::unexpected(form_failure("canonical JSON", canonical_back.error().to_string(), canonical));
  }
  if (std::string again = codec::to_canonical_json(codec::encode_value(*canonical_back)); again != canonical) {
    return std::unexpected(form_failure("canonical JSON", "written again differently:\n" + again, canonical));
  }
  if (auto r = read_back("JSON value", codec::to_json(tree), codec::decode_value<T>(tree), value); !r) {
    return r;
  }
  // The hashing form writes numbers as ECMAScript does (1.0 as 1), so a float held in a
  // JSON value may come back as an integer: it must give the same text again.
  std::string hashed;
  if (auto w = prompt::write_canonical_json(value, hashed); !w) {
    return std::unexpected(form_failure("hashing canonical JSON", "refused: " + w.error().message, ""));
  }
  auto hashed_back = codec::decode_json<T>(hashed);
  if (!hashed_back) {
    return std::unexpected(form_failure("hashing canonical JSON", hashed_back.error().to_string(), hashed));
  }
  std::string again;
  (void)prompt::write_canonical_json(*hashed_back, again);
  if (again != hashed) {
    return std::unexpected(form_failure("hashing canonical JSON", "written again differently:\n" + again, hashed));
  }
  auto yaml = codec::encode_yaml(value);
  if (!yaml) return std::unexpected(form_failure("YAML", "refused: " + yaml.error().message, ""));
  auto back = codec::decode_yaml<T>(*yaml);
  if (auto r = read_back("YAML", *yaml, back, value); !r) return r;
  auto yaml_again = codec::encode_yaml(*back);
  if (!yaml_again || *yaml_again != *yaml) {
    return std::unexpected(form_failure(
        "YAML", "written again differently:\n" + (yaml_again ? *yaml_again : yaml_again.error().message),
        *yaml));
  }
  return {};
}

// Value `seed` of T; the generator's failure when it could not make one.
template <class T>
std::expected<T, std::string> sample(std::uint64_t seed, GenOptions options = {}) {
  Gen gen(seed, options);
  T value = gen.make<T>();
  if (gen.failure()) return std::unexpected("cannot make a value: " + *gen.failure());
  return value;
}

// Options of value `seed`: every eighth nests to the readers' bound where the type holds a
// JSON value; for the Python dict form, unsigned integers stay within the signed 64-bit
// range (a larger Python integer does not convert back to a JSON value).
inline GenOptions options_of(std::uint64_t seed, bool python = false) {
  GenOptions o;
  if (seed % 8 == 0) o.deep_to = kDepthBound;
  o.signed_range = python;
  return o;
}

template <class T>
RoundTripType round_trip_type(std::string_view name) {
  return RoundTripType{
      name,
      [](std::uint64_t seed) -> std::expected<void, std::string> {
        Gen gen(seed, options_of(seed));
        T v = gen.make<T>();
        if (gen.failure()) return std::unexpected("cannot make a value: " + *gen.failure());
        if (int depth = depth_of(codec::encode_value(v)); gen.deep_made() && depth != kDepthBound) {
          return std::unexpected("the deep value nests " + std::to_string(depth) + " levels");
        }
        return check_forms(v);
      },
      [](std::uint64_t seed) -> codec::Value {
        auto v = sample<T>(seed, options_of(seed, true));
        return v ? codec::encode_value(*v) : codec::Value();
      },
      [](std::uint64_t seed, codec::Value back) -> std::expected<void, std::string> {
        auto v = sample<T>(seed, options_of(seed, true));
        if (!v) return std::unexpected(v.error());
        std::string text = codec::to_json(back);
        return read_back("Python dict", text, codec::decode_value<T>(std::move(back)), *v);
      },
  };
}

}  // namespace tolm::roundtrip

// One registry entry: TOLM_ROUND_TRIP(card::Origin), the type named as in its codec's
// definition (relative to namespace tolm).
#define TOLM_ROUND_TRIP(...) ::tolm::roundtrip::round_trip_type<::tolm::__VA_ARGS__>(#__VA_ARGS__)
