// Two small text rules of the spec library:
//
// - check_source_reference: the `reference` of an external secret source, which says
//   where, inside the secret backend it names, a provider credential's secret is kept:
//   "<path>#<key>", for example "store/providers/main#entry". The readers of provider
//   credential documents apply it to `reference` and report a refusal as their own read
//   error, "gateway field {field} is invalid: {message}".
// - is_ascii_identifier: prompt template parameter names.
//
// Pure functions; safe from any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tolm::spec {

// A refused source reference. The message is the same whatever rule was broken.
struct SourceReferenceRefusal {
  std::string_view field = "source.reference";
  std::string_view message =
      "must be `<path>#<key>` within 1024 bytes: non-empty path segments other than `.` or "
      "`..` without `?`, `#`, `%`, or `\\`, a non-empty key, and no control characters";

  friend bool operator==(const SourceReferenceRefusal&, const SourceReferenceRefusal&) = default;
};

// Accepts (returning an unchanged copy) exactly when: the text is at most 1024 bytes; it
// holds no control character (U+0000..U+001F, U+007F..U+009F); it holds a "#", and
// splitting at the first one gives a non-empty key (which may hold further "#") and a
// path without "?", "%" or "\" whose "/"-separated segments are all non-empty and none
// "." or "..". Non-ASCII characters are allowed in path and key.
std::expected<std::string, SourceReferenceRefusal> check_source_reference(
    std::string_view reference);

// True when the text is not empty, starts with an ASCII letter or "_", and goes on with
// ASCII letters, digits or "_" only.
bool is_ascii_identifier(std::string_view text);

}  // namespace tolm::spec
