// Loader diagnostics: every problem a load meets, with the file it concerns, an optional
// position, and the problem fields of one catalogue error (code, status, message,
// remediation, structured context).
//
//   auto d = diagnostic_from_error(TolmError::make(ErrorKind::LoaderPathEscape, "...", ctx), path);
//   d.message;                       // "[TOLM_LOADER_400_PATH_ESCAPE] path reference escapes workspace"
//   diagnostic_to_json(d);           // {"code", "status", "severity", "path", ["span"], "message",
//                                    //  "remediation", ["context"]}
//   load_error_into_tolm_error(ds);  // "load failed with N diagnostic(s)", {"diagnostics": [...]}
//
// Plain values; the builders never fail.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tolm/codec/value.h"
#include "tolm/error/tolm_error.h"

namespace tolm::loader {

enum class Severity : std::uint8_t { Error, Warning };

struct SourceSpan {
  std::uint64_t line = 1;    // from 1
  std::uint64_t column = 1;  // from 1
  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

// The path of a diagnostic that concerns no file.
inline constexpr std::string_view kLoaderPath = "<loader>";

struct Diagnostic {
  std::string_view code;
  std::uint16_t status = 400;
  Severity severity = Severity::Error;
  std::filesystem::path path;
  std::optional<SourceSpan> span;
  std::string message;  // "[CODE] text"
  std::string_view remediation;
  std::optional<codec::Value> context;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

Diagnostic diagnostic_from_error(const error::TolmError& error, std::filesystem::path path,
                                 std::optional<SourceSpan> span = std::nullopt,
                                 Severity severity = Severity::Error);

// A diagnostic of `kind` with `message` and `details` (null for none).
Diagnostic make_diagnostic(error::ErrorKind kind, std::string message, std::filesystem::path path,
                           codec::Value details = {}, Severity severity = Severity::Error);

// A failed file-system operation: TOLM_LOADER_400_IO with the system's text
// ("No such file or directory (os error 2)").
Diagnostic io_diagnostic(std::filesystem::path path, const std::error_code& error);
Diagnostic io_diagnostic(std::filesystem::path path, std::string text);

// The canonical path (absolute, links resolved; it must exist), or the I/O diagnostic for
// `path` as given.
std::expected<std::filesystem::path, Diagnostic> canonicalize_for_loader(const std::filesystem::path& path);

// The JSON object of a diagnostic. A path that is not valid UTF-8 is written with the bad
// bytes replaced by U+FFFD.
codec::Value diagnostic_to_json(const Diagnostic& diagnostic);

// The failed-load error: TOLM_LOADER_400_INVALID_ENVELOPE, "load failed with {n}
// diagnostic(s)", details {"diagnostics": [...]}.
error::TolmError load_error_into_tolm_error(std::vector<Diagnostic> diagnostics);

bool has_error(const std::vector<Diagnostic>& diagnostics);

}  // namespace tolm::loader
