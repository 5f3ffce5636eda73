#include <charconv>
#include <string>
#include <system_error>

#include "query/decimal_text.h"
#include "query/parse/errors.h"
#include "tolm/codec/number_text.h"
#include "tolm/codec/try.h"
#include "tolm/query/token.h"
#include "tolm/query/value.h"

namespace tolm::query {
namespace {

using error::TolmError;
using Kind = QueryTokenKind;

bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(unsigned char c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '-' || c == '/';
}

// A byte shown as the one character whose code point is the byte's value (UTF-8).
std::string byte_as_char(unsigned char b) {
  if (b < 0x80) return std::string(1, static_cast<char>(b));
  std::string out;
  out.push_back(static_cast<char>(0xC0 | (b >> 6)));
  out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  return out;
}

// The UTF-8 length of a character with the Unicode White_Space property starting at
// `i`, or 0.
std::size_t white_space_length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) -> unsigned char {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  const unsigned char b0 = at(0);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  if (b0 == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (b0 == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;    // U+1680
  if (b0 == 0xE2 && at(1) == 0x80) {
    const unsigned char b2 = at(2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
  }
  if (b0 == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // U+3000
  return 0;
}

struct Unit {
  std::string_view name;
  std::int64_t nanos;
};
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1'000},
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  std::expected<std::vector<QueryToken>, TolmError> run() {
    std::vector<QueryToken> tokens;
    std::size_t pos = 0;
    const std::size_t n = text_.size();
    while (true) {
      while (pos < n && is_blank(byte(pos))) ++pos;
      if (pos == n) return tokens;
      const unsigned char c = byte(pos);
      const auto simple = [&](Kind kind, std::size_t length) {
        tokens.push_back({kind, {}, pos});
        pos += length;
      };
      const bool has_next = pos + 1 < n;
      const unsigned char next = has_next ? byte(pos + 1) : 0;
      switch (c) {
        case '(':
          simple(Kind::LParen, 1);
          continue;
        case ')':
          simple(Kind::RParen, 1);
          continue;
        case '[':
          simple(Kind::LBracket, 1);
          continue;
        case ']':
          simple(Kind::RBracket, 1);
          continue;
        case ',':
          simple(Kind::Comma, 1);
          continue;
        case '.':
          simple(Kind::Dot, 1);
          continue;
        case '=':
          if (has_next && next == '~') {
            simple(Kind::Match, 2);
          } else {
            simple(Kind::Eq, 1);
          }
          continue;
        case '!':
          if (has_next && next == '~') {
            simple(Kind::NotMatch, 2);
          } else if (has_next && next == '=') {
            simple(Kind::NotEq, 2);
          } else {
            return std::unexpected(unexpected_byte(pos));
          }
          continue;
        case '<':
          if (has_next && next == '=') {
            simple(Kind::Le, 2);
          } else {
            simple(Kind::Lt, 1);
          }
          continue;
        case '>':
          if (has_next && next == '=') {
            simple(Kind::Ge, 2);
          } else {
            simple(Kind::Gt, 1);
          }
          continue;
        case '"': {
          TOLM_ASSIGN_OR_RETURN(auto end, string_literal(pos, tokens));
          pos = end;
          continue;
        }
        case '-':
          if (!has_next || !is_digit(next)) {
            return std::unexpected(detail::syntax_error("expected digit after '-'", pos, "digit", "-"));
          }
          break;
        default:
          break;
      }
      if (c == '-' || is_digit(c)) {
        TOLM_ASSIGN_OR_RETURN(auto end, number(pos, tokens));
        pos = end;
      } else if (is_letter(c) || c == '_') {
        pos = word(pos, tokens);
      } else {
        return std::unexpected(unexpected_byte(pos));
      }
    }
  }

 private:
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }

  TolmError unexpected_byte(std::size_t pos) const {
    return detail::syntax_error(fmt::format("unexpected byte at offset {}", pos), pos, "token",
                                byte_as_char(byte(pos)));
  }

  // Returns the position after the closing quote.
  std::expected<std::size_t, TolmError> string_literal(std::size_t start,
                                                       std::vector<QueryToken>& tokens) const {
    std::string content;
    std::size_t p = start + 1;
    while (true) {
      if (p >= text_.size()) {
        return std::unexpected(
            detail::syntax_error("unterminated string literal", start, "\"", "<eof>"));
      }
      const char c = text_[p];
      if (c == '"') break;
      if (c != '\\') {
        content.push_back(c);
        ++p;
        continue;
      }
      if (p + 1 >= text_.size()) {
        return std::unexpected(detail::syntax_error("unterminated escape sequence",
                                                    text_.size(), "escape", "<eof>"));
      }
      switch (text_[p + 1]) {
        case '"':
          content.push_back('"');
          break;
        case '\\':
          content.push_back('\\');
          break;
        case 'n':
          content.push_back('\n');
          break;
        case 't':
          content.push_back('\t');
          break;
        case 'r':
          content.push_back('\r');
          break;
        default:
          return std::unexpected(detail::syntax_error("unsupported escape sequence", p + 1,
                                                      "\" \\ n t r", byte_as_char(byte(p + 1))));
      }
      p += 2;
    }
    tokens.push_back({Kind::String, std::move(content), start});
    return p + 1;
  }

  // Returns the position after the word.
  std::size_t word(std::size_t start, std::vector<QueryToken>& tokens) const {
    std::size_t p = start + 1;
    while (p < text_.size() && is_word_char(byte(p))) ++p;
    const std::string_view w = text_.substr(start, p - start);
    std::string lower(w);
    for (char& ch : lower) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    if (lower == "and") {
      tokens.push_back({Kind::And, {}, start});
    } else if (lower == "or") {
      tokens.push_back({Kind::Or, {}, start});
    } else if (lower == "not") {
      tokens.push_back({Kind::Not, {}, start});
    } else if (lower == "in") {
      tokens.push_back({Kind::In, {}, start});
    } else if (lower == "exists") {
      tokens.push_back({Kind::Exists, {}, start});
    } else if (lower == "true" || lower == "false") {
      tokens.push_back({Kind::Bool, lower == "true", start});
    } else {
      tokens.push_back({Kind::Ident, std::string(w), start});
    }
    return p;
  }

  // A number, starting at a digit or at a "-" followed by a digit. Returns the position
  // after the literal.
  std::expected<std::size_t, TolmError> number(std::size_t start,
                                               std::vector<QueryToken>& tokens) const {
    const std::size_t n = text_.size();
    std::size_t p = start;
    if (text_[p] == '-') ++p;
    const std::size_t int_begin = p;
    while (p < n && is_digit(byte(p))) ++p;
    const std::size_t int_end = p;
    bool is_float = false;
    if (p + 1 < n && text_[p] == '.' && is_digit(byte(p + 1))) {
      is_float = true;
      p += 2;
      while (p < n && is_digit(byte(p))) ++p;
    }
    const std::size_t number_end = p;
    while (p < n && is_letter(byte(p))) ++p;
    const std::string_view literal = text_.substr(start, p - start);
    const std::string_view number_text = text_.substr(start, number_end - start);

    if (p > number_end) {
      if (is_float) {
        return std::unexpected(detail::syntax_error("duration requires an integer magnitude",
                                                    start, "integer duration", literal));
      }
      std::int64_t magnitude = 0;
      if (!parse_int(number_text, magnitude)) {
        return std::unexpected(
            detail::syntax_error("invalid integer", start, "integer", number_text));
      }
      if (magnitude < 0) {
        return std::unexpected(detail::syntax_error("duration cannot be negative", start,
                                                    "positive duration", literal));
      }
      const std::string_view unit_text = text_.substr(number_end, p - number_end);
      const Unit* unit = nullptr;
      for (const Unit& u : kUnits) {
        if (u.name == unit_text) unit = &u;
      }
      if (unit == nullptr) {
        return std::unexpected(detail::syntax_error("unknown duration unit", number_end,
                                                    "duration unit", unit_text));
      }
      std::int64_t nanos = 0;
      if (__builtin_mul_overflow(magnitude, unit->nanos, &nanos)) {
        return std::unexpected(detail::syntax_error("duration overflow", start,
                                                    "duration within i64 nanos", literal));
      }
      tokens.push_back({Kind::Duration, nanos, start});
      return p;
    }

    if (!is_float && p < n && text_[p] == '-') {
      std::size_t end = start;
      while (end < n && white_space_length(text_, end) == 0) ++end;
      return std::unexpected(detail::syntax_error("timestamps must be quoted", start,
                                                  "quoted timestamp",
                                                  text_.substr(start, end - start)));
    }

    if (is_float) {
      double value = 0;
      const auto res = std::from_chars(number_text.data(),
                                       number_text.data() + number_text.size(), value);
      if (res.ec == std::errc::result_out_of_range) {
        // Either too large for a double, or so small that it rounds to zero. Only a
        // non-zero integer part can overflow.
        const std::string_view int_part = text_.substr(int_begin, int_end - int_begin);
        if (int_part.find_first_not_of('0') != std::string_view::npos) {
          return std::unexpected(detail::syntax_error("float out of range", start,
                                                      "float within f64 range", number_text));
        }
        value = text_[start] == '-' ? -0.0 : 0.0;
      }
      tokens.push_back({Kind::Float, value, start});
      return p;
    }

    std::int64_t value = 0;
    if (!parse_int(number_text, value)) {
      return std::unexpected(detail::syntax_error("invalid integer", start, "integer", literal));
    }
    tokens.push_back({Kind::Int, value, start});
    return p;
  }

  static bool parse_int(std::string_view digits, std::int64_t& out) {
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return res.ec == std::errc() && res.ptr == digits.data() + digits.size();
  }

  std::string_view text_;
};

}  // namespace

std::expected<std::vector<QueryToken>, TolmError> tokenize_query(std::string_view text) {
  return Tokenizer(text).run();
}

std::string query_token_text(const QueryToken& token) {
  switch (token.kind) {
    case Kind::LParen:
      return "(";
    case Kind::RParen:
      return ")";
    case Kind::LBracket:
      return "[";
    case Kind::RBracket:
      return "]";
    case Kind::Comma:
      return ",";
    case Kind::Dot:
      return ".";
    case Kind::Eq:
      return "=";
    case Kind::NotEq:
      return "!=";
    case Kind::Gt:
      return ">";
    case Kind::Ge:
      return ">=";
    case Kind::Lt:
      return "<";
    case Kind::Le:
      return "<=";
    case Kind::Match:
      return "=~";
    case Kind::NotMatch:
      return "!~";
    case Kind::And:
      return "and";
    case Kind::Or:
      return "or";
    case Kind::Not:
      return "not";
    case Kind::In:
      return "in";
    case Kind::Exists:
      return "exists";
    case Kind::Ident:
      return std::get<std::string>(token.payload);
    case Kind::String: {
      std::string out;
      append_quoted_query_string(out, std::get<std::string>(token.payload));
      return out;
    }
    case Kind::Int: {
      std::string out;
      codec::append_int(out, std::get<std::int64_t>(token.payload));
      return out;
    }
    case Kind::Float: {
      std::string out;
      detail::append_plain_decimal(out, std::get<double>(token.payload));
      return out;
    }
    case Kind::Duration: {
      std::string out;
      codec::append_int(out, std::get<std::int64_t>(token.payload));
      out.append("ns");
      return out;
    }
    case Kind::Bool:
      return std::get<bool>(token.payload) ? "true" : "false";
  }
  return {};
}

}  // namespace tolm::query
