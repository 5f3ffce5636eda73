// The rule for a configured header name that is to carry a credential (the `header` of a
// gateway provider's "api_key_header" authentication): the name must be an HTTP field
// name and must not be one of the reserved or security-sensitive headers, the platform's
// own "tolm-" headers among them. An accepted name comes back in lower case, its canonical
// form, which the readers keep in place of the name read.
//
//   validate_auth_header_name("X-Api-Key")      -> "x-api-key"
//   validate_auth_header_name("Authorization")  -> failure "names a reserved or
//                                                  security-sensitive header"
//   validate_auth_header_name("x forwarded")    -> failure "must be a valid HTTP field name"
//
// Not applied to an operator's `HttpAuth` name nor to an HTTP action's headers, which are
// held as written. A pure function.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace tolm::ops {

// A refused header name: where (always "auth.header") and why.
struct HeaderFieldFailure {
  std::string field;
  std::string message;

  // The text the readers report: "gateway field auth.header is invalid: <message>".
  std::string reader_text() const;
  friend bool operator==(const HeaderFieldFailure&, const HeaderFieldFailure&) = default;
};

inline constexpr std::string_view kAuthHeaderField = "auth.header";
inline constexpr std::string_view kInvalidFieldName = "must be a valid HTTP field name";
inline constexpr std::string_view kReservedHeader = "names a reserved or security-sensitive header";

// Matched exactly after lower-casing.
inline constexpr std::array<std::string_view, 20> kReservedHeaderNames = {
    "authorization", "proxy-authorization", "proxy-authenticate", "www-authenticate",
    "cookie",        "set-cookie",          "host",               "forwarded",
    "via",           "x-real-ip",           "connection",         "keep-alive",
    "te",            "trailer",             "transfer-encoding",  "upgrade",
    "expect",        "content-length",      "content-type",       "tolm-request-id",
};
// Matched at the start of the lower-cased name, the trailing "-" included.
inline constexpr std::array<std::string_view, 4> kReservedHeaderPrefixes = {
    "proxy-", "x-forwarded-", "sec-", "tolm-"};

// 1 to 128 bytes, each an HTTP token character (RFC 9110 tchar); then lower-cased and
// held against the reserved names and prefixes.
std::expected<std::string, HeaderFieldFailure> validate_auth_header_name(std::string_view name);

}  // namespace tolm::ops
