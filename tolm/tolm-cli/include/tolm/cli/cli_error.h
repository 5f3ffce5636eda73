// CliError: the command line's own failures that the document readers, printers and
// checks of this folder produce. Each kind has a fixed code, title, HTTP status and
// remediation, and a display text built from what it carries:
//
//   kind                      code                                     display text
//   Io                        TOLM_CLI_500_IO                          "io failed: " error
//   InvalidArgument           TOLM_CLI_400_INVALID_ARGUMENT            "invalid " argument " "
//                                                                      quoted value ": " reason
//   Output                    TOLM_CLI_500_OUTPUT                      "card output serialization
//                                                                      failed: " cause
//   ServerReleaseUnverified   TOLM_CLI_422_SERVER_RELEASE_UNVERIFIED   "server release failed
//                                                                      verification: " cause
//
//   CliError::invalid_argument("filter", "kind = ", "[TOLM_...] ...").message()
//     -> "invalid filter \"kind = \": [TOLM_...] ..."
//
// These are the command line's codes, not kinds of the product-wide catalogue; the
// command-line runner prints them (with the rest of its error kinds) and maps them to
// exit codes. No text here ever carries a secret: callers pass only texts they may show.
// Values are regular and thread-compatible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolm::cli {

class CliError {
 public:
  enum class Kind : std::uint8_t { Io, InvalidArgument, Output, ServerReleaseUnverified };

  // An input/output failure; `error` is the system's text for it.
  static CliError io(std::string error);
  // An argument that cannot be used: its name (as the command line spells it), its
  // value as typed or shown, and what was expected of it.
  static CliError invalid_argument(std::string argument, std::string value, std::string reason);
  // Output that cannot be produced or written.
  static CliError output(std::string cause);
  // A server release whose verification failed.
  static CliError server_release_unverified(std::string cause);

  Kind kind() const { return kind_; }
  std::string_view code() const;
  std::string_view title() const;
  std::uint16_t status() const;
  std::string_view remediation() const;
  // The display text (see the table above).
  std::string message() const;

  // What the kind carries: the I/O text, the cause, or (InvalidArgument) the argument
  // name; `value` and `reason` are empty for the other kinds.
  const std::string& text() const { return text_; }
  const std::string& value() const { return value_; }
  const std::string& reason() const { return reason_; }

  friend bool operator==(const CliError&, const CliError&) = default;

 private:
  CliError(Kind kind, std::string text, std::string value = {}, std::string reason = {})
      : kind_(kind), text_(std::move(text)), value_(std::move(value)), reason_(std::move(reason)) {}

  Kind kind_;
  std::string text_;
  std::string value_;
  std::string reason_;
};

// `text` between double quotes, with quote, backslash and control characters escaped
// (\" \\ \n \r \t \0, others as \u{XX}); everything else unchanged.
std::string quoted_text(std::string_view text);

}  // namespace tolm::cli
