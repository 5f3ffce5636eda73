#include "tolm/semver/grammar.h"

#include <limits>

#include "tolm/semver/char_literal.h"

namespace tolm::semver {

std::string_view position_name(Position position) {
  switch (position) {
    case Position::Major: return "major version number";
    case Position::Minor: return "minor version number";
    case Position::Patch: return "patch version number";
    case Position::PreRelease: return "pre-release identifier";
    case Position::BuildMetadata: return "build metadata";
  }
  return "version";
}

std::string ParseError::message() const {
  const std::string where(position_name(position));
  switch (kind) {
    case Kind::UnexpectedEnd: return "unexpected end of input while parsing " + where;
    case Kind::LeadingZero: return "invalid leading zero in " + where;
    case Kind::Overflow: return "value of " + where + " exceeds u64::MAX";
    case Kind::EmptySegment: return "empty identifier segment in " + where;
    case Kind::UnexpectedCharIn: return "unexpected character in " + where;
    case Kind::UnexpectedCharWhile:
      return "unexpected character " + char_literal(character) + " while parsing " + where;
    case Kind::UnexpectedCharAfter:
      return "unexpected character " + char_literal(character) + " after " + where;
    case Kind::ExpectedComma:
      return "expected comma after " + where + ", found " + char_literal(character);
  }
  return "invalid version";
}

namespace {

using Kind = ParseError::Kind;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

constexpr bool is_wildcard(char c) { return c == '*' || c == 'x' || c == 'X'; }

// A cursor over the text. `requirement` widens the set of characters that end an
// identifier run to the comparator separators (blank and comma).
class Parser {
 public:
  Parser(std::string_view text, bool requirement) : text_(text), requirement_(requirement) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void advance() { ++pos_; }

  // The whole character at the cursor, for messages.
  char32_t current_char() const {
    std::size_t length = 0;
    return decode_utf8_at(text_, pos_, length);
  }

  ParseError error(Kind kind, Position position) const {
    ParseError e{kind, position, 0};
    if (!at_end()) e.character = current_char();
    return e;
  }

  std::expected<std::uint64_t, ParseError> number(Position position) {
    if (at_end()) return std::unexpected(error(Kind::UnexpectedEnd, position));
    if (!is_digit(peek())) return std::unexpected(error(Kind::UnexpectedCharWhile, position));
    if (peek() == '0' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])) {
      return std::unexpected(error(Kind::LeadingZero, position));
    }
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    while (!at_end() && is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      if (value > (kMax - digit) / 10) return std::unexpected(error(Kind::Overflow, position));
      value = value * 10 + digit;
      advance();
    }
    return value;
  }

  // Expects the "." that follows the number at `position`.
  std::expected<void, ParseError> dot_after(Position position) {
    if (at_end()) return std::unexpected(error(Kind::UnexpectedEnd, position));
    if (peek() != '.') return std::unexpected(error(Kind::UnexpectedCharAfter, position));
    advance();
    return {};
  }

  bool ends_identifier(char c, Position position) const {
    if (c == '.') return true;
    if (position == Position::PreRelease && c == '+') return true;
    return requirement_ && (c == ' ' || c == ',');
  }

  // Dot-separated identifiers; stops at the first character that is neither an
  // identifier character nor a "." (the caller decides whether that character may
  // follow). Returns the text read.
  std::expected<std::string_view, ParseError> identifiers(Position position) {
    const std::size_t begin = pos_;
    for (;;) {
      const std::size_t start = pos_;
      while (!at_end() && is_identifier_char(peek())) advance();
      if (pos_ == start) {
        if (at_end() || ends_identifier(peek(), position)) {
          return std::unexpected(error(Kind::EmptySegment, position));
        }
        return std::unexpected(error(Kind::UnexpectedCharWhile, position));
      }
      const std::string_view segment = text_.substr(start, pos_ - start);
      if (position == Position::PreRelease && segment.size() > 1 && segment[0] == '0' &&
          segment.find_first_not_of("0123456789") == std::string_view::npos) {
        return std::unexpected(ParseError{Kind::LeadingZero, position, 0});
      }
      if (at_end() || peek() != '.') break;
      advance();
    }
    return text_.substr(begin, pos_ - begin);
  }

  void skip_blanks() {
    while (!at_end() && peek() == ' ') advance();
  }

 private:
  std::string_view text_;
  bool requirement_;
  std::size_t pos_ = 0;
};

// One comparator of a requirement; returns the position of the last part it read.
std::expected<Position, ParseError> comparator(Parser& p) {
  bool has_operator = false;
  if (!p.at_end()) {
    const char c = p.peek();
    if (c == '=' || c == '~' || c == '^') {
      p.advance();
      has_operator = true;
    } else if (c == '>' || c == '<') {
      p.advance();
      if (!p.at_end() && p.peek() == '=') p.advance();
      has_operator = true;
    }
  }
  if (has_operator) p.skip_blanks();

  Position last = Position::Major;
  bool wildcard = false;
  if (p.at_end()) return std::unexpected(p.error(Kind::UnexpectedEnd, Position::Major));
  if (is_wildcard(p.peek())) {
    if (has_operator) return std::unexpected(p.error(Kind::UnexpectedCharWhile, Position::Major));
    p.advance();
    wildcard = true;
  } else if (auto n = p.number(Position::Major); !n) {
    return std::unexpected(n.error());
  }

  for (Position part : {Position::Minor, Position::Patch}) {
    if (p.at_end() || p.peek() != '.') break;
    p.advance();
    if (p.at_end()) return std::unexpected(p.error(Kind::UnexpectedEnd, part));
    if (is_wildcard(p.peek())) {
      p.advance();
      wildcard = true;
    } else if (wildcard) {
      return std::unexpected(ParseError{Kind::UnexpectedCharIn, part, 0});
    } else if (auto n = p.number(part); !n) {
      return std::unexpected(n.error());
    }
    last = part;
  }

  if (last == Position::Patch && !wildcard && !p.at_end()) {
    if (p.peek() == '-') {
      p.advance();
      if (auto pre = p.identifiers(Position::PreRelease); !pre) return std::unexpected(pre.error());
      last = Position::PreRelease;
    }
    if (!p.at_end() && p.peek() == '+') {
      p.advance();
      if (auto b = p.identifiers(Position::BuildMetadata); !b) return std::unexpected(b.error());
      last = Position::BuildMetadata;
    }
  }

  if (!p.at_end() && p.peek() != ' ' && p.peek() != ',') {
    return std::unexpected(p.error(Kind::UnexpectedCharAfter, last));
  }
  return last;
}

}  // namespace

std::expected<Version, ParseError> parse_version(std::string_view text) {
  Parser p(text, /*requirement=*/false);
  Version v;
  auto major = p.number(Position::Major);
  if (!major) return std::unexpected(major.error());
  if (auto d = p.dot_after(Position::Major); !d) return std::unexpected(d.error());
  auto minor = p.number(Position::Minor);
  if (!minor) return std::unexpected(minor.error());
  if (auto d = p.dot_after(Position::Minor); !d) return std::unexpected(d.error());
  auto patch = p.number(Position::Patch);
  if (!patch) return std::unexpected(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;

  if (!p.at_end() && p.peek() == '-') {
    p.advance();
    auto pre = p.identifiers(Position::PreRelease);
    if (!pre) return std::unexpected(pre.error());
    v.pre_release = std::string(*pre);
  } else if (!p.at_end() && p.peek() != '+') {
    return std::unexpected(p.error(Kind::UnexpectedCharAfter, Position::Patch));
  }

  if (!p.at_end() && p.peek() == '+') {
    p.advance();
    auto build = p.identifiers(Position::BuildMetadata);
    if (!build) return std::unexpected(build.error());
    v.build_metadata = std::string(*build);
    if (!p.at_end()) return std::unexpected(p.error(Kind::UnexpectedCharAfter, Position::BuildMetadata));
  } else if (!p.at_end()) {
    return std::unexpected(p.error(Kind::UnexpectedCharAfter, Position::PreRelease));
  }
  return v;
}

std::expected<void, ParseError> check_requirement(std::string_view text) {
  Parser p(text, /*requirement=*/true);
  p.skip_blanks();
  for (;;) {
    auto last = comparator(p);
    if (!last) return std::unexpected(last.error());
    p.skip_blanks();
    if (p.at_end()) return {};
    if (p.peek() != ',') return std::unexpected(p.error(Kind::ExpectedComma, *last));
    p.advance();
    p.skip_blanks();
  }
}

}  // namespace tolm::semver
