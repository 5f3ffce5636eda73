// Helpers of the Data and Model spec type tests: read a record from the JSON value of a
// text (no positions), and check that writing then reading gives the same record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"

namespace tolm::card::testing {

// Reads T from the JSON value parsed from `json`.
template <class T>
codec::ReadResult<T> from_value(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v.has_value()) << "not JSON: " << json;
  if (!v) return std::unexpected(v.error());
  return codec::decode_value<T>(std::move(*v));
}

// The error text of reading T from the JSON value of `json` ("" when it reads).
template <class T>
std::string value_error(std::string_view json) {
  auto r = from_value<T>(json);
  EXPECT_FALSE(r.has_value()) << "read: " << json;
  return r ? std::string() : r.error().to_string();
}

// The error text, with position, of reading T from the JSON text `json`.
template <class T>
std::string text_error(std::string_view json) {
  auto r = codec::decode_json<T>(json);
  EXPECT_FALSE(r.has_value()) << "read: " << json;
  return r ? std::string() : r.error().to_string();
}

// Writes `value` as compact JSON, reads it back from the text and from its JSON value,
// and expects both to equal `value`. Returns the text.
template <class T>
std::string expect_round_trip(const T& value) {
  auto text = codec::encode_json(value);
  EXPECT_TRUE(text.has_value());
  if (!text) return {};
  auto from_text = codec::decode_json<T>(*text);
  EXPECT_TRUE(from_text.has_value()) << *text << ": " << from_text.error().to_string();
  if (from_text) {
    EXPECT_TRUE(*from_text == value) << *text;
  }
  auto from_val = codec::decode_value<T>(codec::encode_value(value));
  EXPECT_TRUE(from_val.has_value()) << *text << ": " << from_val.error().to_string();
  if (from_val) {
    EXPECT_TRUE(*from_val == value) << *text;
  }
  return *text;
}

}  // namespace tolm::card::testing
