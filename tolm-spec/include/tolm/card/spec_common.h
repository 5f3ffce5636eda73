// Pieces shared by the Data and Model spec types: the field-level name rule, Unicode
// white-space trimming, the Torch save format, and small field codecs that the record
// descriptions of both families use.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/describe.h"

namespace tolm::card {

// The identifier rule with minimum length 1 (names of columns, fields, splits, queries):
// 1 to 64 bytes, a-z first, then a-z, 0-9, "_" or "-". The failure text is the shared
// identifier text "identifier must match [a-z][a-z0-9_-]{2,63}", whatever the minimum.
std::expected<void, std::string> check_field_name(const std::string& name);
std::expected<void, std::string> check_optional_field_name(const std::optional<std::string>& name);

// Whether `c` is a Unicode White_Space character.
bool is_white_space(char32_t c);
// `text` without leading and trailing Unicode White_Space characters. A byte that is not
// valid UTF-8 is not white space.
std::string_view trim_white_space(std::string_view text);

// The form of a Hugging Face revision (a commit): ^[a-f0-9]{7,40}$, not trimmed.
inline constexpr std::string_view kHfRevisionPattern = "^[a-f0-9]{7,40}$";
bool is_hf_revision(std::string_view text);

// The file format of a saved Torch model or Torch data set.
enum class TorchSaveFormat : std::uint8_t { Safetensors, Pickle };

}  // namespace tolm::card

namespace tolm::codec {

template <>
struct Enum<card::TorchSaveFormat> {
  static constexpr std::string_view name = "TorchSaveFormat";
  static constexpr std::array<std::string_view, 2> names = {"Safetensors", "Pickle"};
};

// A text that must pass `Check` when read; the check's failure text becomes the reader's
// error. Written as the plain text.
template <auto Check>
struct CheckedText {
  static ReadResult<std::string> read(Source& src) {
    auto s = Codec<std::string>::read(src);
    if (!s) return s;
    if (auto ok = Check(*s); !ok) return std::unexpected(src.fix(custom_error(ok.error())));
    return s;
  }
  static void write(Sink& sink, const std::string& v) { sink.string(v); }
};

// A list whose elements are read and written with the codec `C`.
template <class C>
struct ListOf {
  using Item = std::remove_cvref_t<decltype(*C::read(std::declval<Source&>()))>;
  static ReadResult<std::vector<Item>> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok != Token::Array) return std::unexpected(src.invalid_type("a sequence"));
    if (auto r = src.begin_array(); !r) return std::unexpected(std::move(r.error()));
    std::vector<Item> out;
    while (true) {
      auto more = src.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto item = C::read(src);
      if (!item) return std::unexpected(std::move(item.error()));
      out.push_back(std::move(*item));
    }
    if (auto r = src.end_array(out.size()); !r) return std::unexpected(std::move(r.error()));
    return out;
  }
  static void write(Sink& sink, const std::vector<Item>& v) {
    sink.begin_array();
    for (const auto& item : v) C::write(sink, item);
    sink.end_array();
  }
};

// A map with text keys, kept in ascending key order, whose every key must pass `Check`;
// a key is checked before its value is read. A key met twice keeps the later value.
template <class T, auto Check>
using CheckedKeyMap = MapCodec<T, Check>;

// An optional member that may be left out but not given as null: a present value is read
// with T's own codec, which refuses null with T's expectation. Pair with skip_if_none().
template <class T>
struct PresentOrAbsent {
  static ReadResult<std::optional<T>> read(Source& src) {
    auto v = Codec<T>::read(src);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::optional<T>(std::move(*v));
  }
  static void write(Sink& sink, const std::optional<T>& v) { Codec<std::optional<T>>::write(sink, v); }
};

}  // namespace tolm::codec
