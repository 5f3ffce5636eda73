// Field specs and shape dimensions: one column of a Data card's schema or one input or
// output of a Model card's signature.
//
//   {"name": "x", "dtype": "float32",
//    "shape": [{"kind": "Dynamic", "value": "batch"}, {"kind": "Fixed", "value": 4}]}
//   ["x", "int64"]                          (array form: name, dtype, shape, nullable, extra)
//
// Reading checks the field name (the identifier rule with minimum length 1) and the wire
// shapes only; the data type text and the lengths of fixed dimensions are checked later by
// the model signature check (model_checks.h). Unknown keys are ignored.
//
// Written as "name", "dtype", "shape" (only when not empty), "nullable" (always) and
// "extra" (only when present); a dimension as {"kind": ..., "value": ...}, the value null
// for an unnamed dynamic dimension.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/card/spec_common.h"
#include "tolm/codec/describe.h"

namespace tolm::card {

// One dimension of a shape: a fixed length (any signed 64-bit value when read), or a
// dynamic length, optionally named ("batch").
struct Dim : std::variant<std::int64_t, std::optional<std::string>> {
  using variant::variant;

  static Dim fixed(std::int64_t length) { return Dim(std::in_place_index<0>, length); }
  static Dim dynamic(std::optional<std::string> name = std::nullopt) {
    return Dim(std::in_place_index<1>, std::move(name));
  }

  bool is_fixed() const { return index() == 0; }
  // Precondition: is_fixed().
  std::int64_t length() const { return std::get<0>(*this); }
  // Precondition: !is_fixed(). Empty for an unnamed dynamic dimension.
  const std::optional<std::string>& name() const { return std::get<1>(*this); }

  friend bool operator==(const Dim&, const Dim&) = default;
};

struct FieldSpec {
  std::string name;  // identifier rule, minimum length 1
  std::string dtype;  // a data type text, unchecked here
  std::vector<Dim> shape;
  bool nullable = false;
  std::optional<std::map<std::string, std::string>> extra;  // kept in ascending key order

  friend bool operator==(const FieldSpec&, const FieldSpec&) = default;
};

// A list of field specs (the columns of a schema, the inputs or outputs of a signature),
// in input order.
codec::ReadResult<std::vector<FieldSpec>> read_field_spec_list(codec::Value value);
// A list of dimensions (the value of "shape").
codec::ReadResult<std::vector<Dim>> read_dim_list(codec::Value value);

}  // namespace tolm::card

namespace tolm::codec {

template <>
struct Union<card::Dim> {
  static constexpr std::string_view name = "Dim";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind", .content = "value", .in_order = true};
  static constexpr std::array<std::string_view, 2> names = {"Fixed", "Dynamic"};
};
TOLM_DECLARE_CODEC(card::Dim);

template <>
struct Record<card::FieldSpec> {
  static constexpr std::string_view name = "FieldSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("name", &card::FieldSpec::name).check(card::check_field_name),
      field("dtype", &card::FieldSpec::dtype),
      field("shape", &card::FieldSpec::shape).or_default().skip_if_empty(),
      field("nullable", &card::FieldSpec::nullable).or_default(),
      field<PresentOrAbsent<std::map<std::string, std::string>>>("extra",
                                                                 &card::FieldSpec::extra)
          .or_default()
          .skip_if_none());
};
TOLM_DECLARE_CODEC(card::FieldSpec);

}  // namespace tolm::codec
