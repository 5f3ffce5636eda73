// Test support for the YAML forms of spec bodies: a value is built from its JSON form,
// written as YAML, compared with the expected text, read back through the YAML reader
// to the same value, and written again to the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/entry.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::yaml_form_testing {

// The value read from its JSON text.
template <class T>
T from_json(std::string_view json) {
  auto r = codec::decode_json<T>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : T{};
}

// The YAML text of `value` as a card file holds it (floats that are not finite are
// written as ".nan", ".inf", "-.inf"), or "error: <message>".
template <class T>
std::string yaml_of(const T& value) {
  auto y = codec::encode_yaml(value, codec::NonFinite::Keep);
  return y ? *y : "error: " + y.error().message;
}

// `value` is written as `want`; `want` reads back to `value` and is written again as
// the same bytes.
template <class T>
void expect_yaml_form(const T& value, std::string_view want) {
  EXPECT_EQ(yaml_of(value), want);
  auto back = codec::decode_yaml<T>(want);
  ASSERT_TRUE(back) << back.error().to_string() << "\n" << want;
  EXPECT_TRUE(*back == value) << "read back differs:\n" << want;
  EXPECT_EQ(yaml_of(*back), want);
}

// One row of a table: the value's JSON form and its expected YAML text.
struct FormCase {
  std::string_view json;
  std::string_view yaml;
};

template <class T>
void expect_yaml_forms(std::initializer_list<FormCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expect_yaml_form(from_json<T>(c.json), c.yaml);
  }
}

}  // namespace tolm::yaml_form_testing
