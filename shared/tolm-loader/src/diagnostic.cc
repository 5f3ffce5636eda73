#include "tolm/loader/diagnostic.h"

#include <algorithm>

#include <fmt/format.h>

#include "fs_util.h"
#include "tolm/error/catalogue.h"

namespace tolm::loader {

namespace fs = std::filesystem;

Diagnostic diagnostic_from_error(const error::TolmError& error, fs::path path, std::optional<SourceSpan> span,
                                 Severity severity) {
  Diagnostic d;
  d.code = error.code();
  d.remediation = error.remediation();
  d.status = error.status();
  codec::Value problem = error.to_problem_json();
  if (problem.is_object()) {
    if (const codec::Value* details = problem.get("details"); details && !details->is_null()) d.context = *details;
    if (const codec::Value* status = problem.get("status"); status && status->is_uint() && status->as_uint() <= 65535)
      d.status = static_cast<std::uint16_t>(status->as_uint());
  }
  d.message = error.to_text();
  d.path = std::move(path);
  d.span = span;
  d.severity = severity;
  return d;
}

Diagnostic make_diagnostic(error::ErrorKind kind, std::string message, fs::path path, codec::Value details,
                           Severity severity) {
  return diagnostic_from_error(error::TolmError::make(kind, std::move(message), std::move(details)), std::move(path),
                               std::nullopt, severity);
}

Diagnostic io_diagnostic(fs::path path, std::string text) {
  return make_diagnostic(error::ErrorKind::LoaderIo, std::move(text), std::move(path));
}

Diagnostic io_diagnostic(fs::path path, const std::error_code& error) {
  return io_diagnostic(std::move(path), detail::os_error_text(error));
}

std::expected<fs::path, Diagnostic> canonicalize_for_loader(const fs::path& path) {
  auto c = detail::canonical_text(path);
  if (!c) return std::unexpected(io_diagnostic(path, std::move(c.error())));
  return std::move(*c);
}

codec::Value diagnostic_to_json(const Diagnostic& d) {
  codec::Object o;
  o.push_back("code", std::string(d.code));
  o.push_back("status", static_cast<unsigned>(d.status));
  o.push_back("severity", d.severity == Severity::Warning ? "warning" : "error");
  o.push_back("path", detail::display_path(d.path));
  if (d.span) o.push_back("span", codec::Object{{"line", d.span->line}, {"column", d.span->column}});
  o.push_back("message", d.message);
  o.push_back("remediation", std::string(d.remediation));
  if (d.context) o.push_back("context", *d.context);
  return o;
}

error::TolmError load_error_into_tolm_error(std::vector<Diagnostic> diagnostics) {
  std::string message = fmt::format("load failed with {} diagnostic(s)", diagnostics.size());
  codec::Array items;
  items.reserve(diagnostics.size());
  for (const Diagnostic& d : diagnostics) items.push_back(diagnostic_to_json(d));
  return error::TolmError::make(error::ErrorKind::LoaderInvalidEnvelope, std::move(message),
                                codec::Object{{"diagnostics", std::move(items)}});
}

bool has_error(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::Error; });
}

}  // namespace tolm::loader
