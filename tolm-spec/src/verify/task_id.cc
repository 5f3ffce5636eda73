#include "tolm/verify/task_id.h"

#include <re2/re2.h>

#include <cstdlib>
#include <cstdio>

#include "tolm/codec/error.h"
#include "tolm/codec/number_text.h"
#include "tolm/codec/try.h"

namespace tolm::verify {
namespace {

// Compiled once, on first use (a function-local static is initialised under a guard);
// read-only afterwards, so shared by all threads without locking.
const RE2& task_id_regex() {
  static const RE2* const re = [] {
    auto* compiled = new RE2(std::string(kTaskIdPattern));
    if (!compiled->ok()) {
      std::fprintf(stderr, "task_id regex is static and valid: %s\n", compiled->error().c_str());
      std::abort();
    }
    return compiled;
  }();
  return *re;
}

error::TolmError validation(std::string message) {
  return error::TolmError::make(error::ErrorKind::Validation, std::move(message));
}

// Decodes one UTF-8 code point at `i`, advancing `i`; a byte that starts no valid
// sequence is taken alone as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

std::expected<void, error::TolmError> parse_task_id(std::string_view name, std::string_view value) {
  if (value.empty() || value.size() > kMaxTaskIdLen) {
    std::string m(name);
    m += " length must be 1..=128, got ";
    codec::append_uint(m, value.size());
    return std::unexpected(validation(std::move(m)));
  }
  // FullMatch anchors at both ends; "$" inside the pattern matches only at the very end.
  if (!RE2::FullMatch(re2::StringPiece(value.data(), value.size()), task_id_regex())) {
    std::string m(name);
    m += " ";
    m += codec::describe_string(value).substr(std::string_view("string ").size());
    m += " must match ";
    m += kTaskIdPattern;
    return std::unexpected(validation(std::move(m)));
  }
  return {};
}

std::expected<std::string, error::TolmError> check_json_path(std::string path) {
  if (path.empty() || path.front() != '$') {
    return std::unexpected(validation("json_path must start with `$`"));
  }
  if (path.size() > kMaxJsonPathLen) {
    std::string m = "json_path length must be <= 1024, got ";
    codec::append_uint(m, path.size());
    return std::unexpected(validation(std::move(m)));
  }
  long depth = 0;
  bool in_single = false;
  bool in_double = false;
  bool escaped = false;
  std::size_t i = 0;
  while (i < path.size()) {
    char32_t c = next_code_point(path, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return std::unexpected(validation("json_path contains control characters"));
    }
    bool was_escaped = escaped;
    escaped = false;
    if (c == '\\') {
      escaped = !was_escaped;
    } else if (c == '"') {
      if (!was_escaped && !in_single) in_double = !in_double;
    } else if (c == '\'') {
      if (!was_escaped && !in_double) in_single = !in_single;
    } else if (!in_single && !in_double) {
      if (c == '[') {
        ++depth;
      } else if (c == ']' && --depth < 0) {
        return std::unexpected(validation("json_path has unbalanced `]`"));
      }
    }
  }
  if (depth != 0 || in_single || in_double) {
    return std::unexpected(validation("json_path has unbalanced brackets or quotes"));
  }
  return path;
}

std::string task_id_debug(std::string_view id) {
  std::string out = "TaskId(\"";
  for (char c : id) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += "\")";
  return out;
}

std::string task_id_list_debug(const std::vector<TaskId>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ", ";
    out += task_id_debug(ids[i].text);
  }
  out += "]";
  return out;
}

std::expected<void, std::string> check_json_path_field(const std::string& path) {
  auto r = check_json_path(path);
  if (!r) return std::unexpected(r.error().to_text());
  return {};
}

std::expected<void, std::string> check_optional_json_path_field(
    const std::optional<std::string>& path) {
  if (!path) return {};
  return check_json_path_field(*path);
}

}  // namespace tolm::verify

namespace tolm::codec {

ReadResult<verify::TaskId> Codec<verify::TaskId>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto s, Codec<std::string>::read(src));
  if (auto ok = verify::parse_task_id("task_id", s); !ok) {
    return std::unexpected(src.fix(custom_error(ok.error().to_text())));
  }
  return verify::TaskId{std::move(s)};
}

}  // namespace tolm::codec
