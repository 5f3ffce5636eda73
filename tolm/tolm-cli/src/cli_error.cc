#include "tolm/cli/cli_error.h"

#include <array>

#include "tolm/client/text.h"

namespace tolm::cli {
namespace {

struct KindEntry {
  std::string_view code;
  std::string_view title;
  std::uint16_t status;
  std::string_view remediation;
  std::string_view prefix;  // of the display text
};

constexpr std::array<KindEntry, 4> kKinds = {{
    {"TOLM_CLI_500_IO", "CLI filesystem IO failed", 500,
     "Check file paths and permissions, then retry.", "io failed: "},
    {"TOLM_CLI_400_INVALID_ARGUMENT", "Invalid CLI argument", 400, "Fix the argument and retry.",
     "invalid "},
    {"TOLM_CLI_500_OUTPUT", "CLI output failed", 500, "Retry the command or use --format text.",
     "card output serialization failed: "},
    {"TOLM_CLI_422_SERVER_RELEASE_UNVERIFIED", "Server release unverified", 422,
     "Retry the install; if it fails again, report the release. The current installation is "
     "unchanged.",
     "server release failed verification: "},
}};

const KindEntry& entry(CliError::Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

CliError CliError::io(std::string error) { return CliError(Kind::Io, std::move(error)); }

CliError CliError::invalid_argument(std::string argument, std::string value, std::string reason) {
  return CliError(Kind::InvalidArgument, std::move(argument), std::move(value), std::move(reason));
}

CliError CliError::output(std::string cause) { return CliError(Kind::Output, std::move(cause)); }

CliError CliError::server_release_unverified(std::string cause) {
  return CliError(Kind::ServerReleaseUnverified, std::move(cause));
}

std::string_view CliError::code() const { return entry(kind_).code; }
std::string_view CliError::title() const { return entry(kind_).title; }
std::uint16_t CliError::status() const { return entry(kind_).status; }
std::string_view CliError::remediation() const { return entry(kind_).remediation; }

std::string CliError::message() const {
  if (kind_ == Kind::InvalidArgument) {
    return client::cat({entry(kind_).prefix, text_, " ", quoted_text(value_), ": ", reason_});
  }
  return client::cat({entry(kind_).prefix, text_});
}

std::string quoted_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\0':
        out.append("\\0");
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out.append("\\u{");
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
          out.push_back('}');
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace tolm::cli
