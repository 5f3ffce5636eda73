// TolmError: the one structured error of the whole system. Operations return
// std::expected<T, TolmError>; the error types of single components convert into it at
// their boundaries.
//
// A TolmError is one of the 229 kinds of the catalogue (tolm/error/catalogue.h). A direct
// kind carries a message (what went wrong in this occurrence, in words) and details (a
// JSON value with the structured facts, as a rule an object; null when there is nothing to
// add). `Storage` wraps a `TolmStorageError` and `Kesp` a `TessaryError`; these two take
// their code, title, status, remediation, text and details from the wrapped error.
//
//   return std::unexpected(TolmError::make(ErrorKind::NotFound, "no card named demo",
//                                          codec::Object{{"field", "metadata.name"}}));
//   err.code();      // "TOLM_SPEC_404_NOT_FOUND"
//   err.to_text();   // "[TOLM_SPEC_404_NOT_FOUND] no card named demo"
//
// Values are regular: a copy is deep, a move is cheap. Not thread-safe for concurrent
// mutation; concurrent reads are fine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tolm/codec/error.h"
#include "tolm/codec/value.h"
#include "tolm/error/catalogue.h"
#include "tolm/error/storage_error.h"
#include "tolm/error/tessary_error.h"

namespace tolm::error {

class TolmError {
 public:
  // A direct kind with its message and details (null by default).
  // Precondition: `kind` is a direct kind; `Storage` and `Kesp` are built from their
  // nested error. Given one of them anyway, the result is `Internal` with the message and
  // details unchanged.
  static TolmError make(ErrorKind kind, std::string message, codec::Value details = {});
  // The `Storage` kind wrapping a storage error.
  explicit TolmError(TolmStorageError error);
  // The `Kesp` kind wrapping a telemetry-table error.
  explicit TolmError(TessaryError error);

  // The direct kind whose code is exactly `code`, carrying `message` and `details`
  // unchanged; nothing when no direct kind has that code (the message and details are
  // then dropped). The codes of the wrapped errors give nothing: a `Storage` or `Kesp`
  // error needs the nested error's own fields. Allocation-free apart from the result.
  static std::optional<TolmError> from_code(std::string_view code, std::string message,
                                            codec::Value details);

  // Every code of the system, 314 static texts as a new list: the codes of catalogue
  // positions 0 to 127, the 22 storage codes, the 65 telemetry-table codes, then the codes
  // of positions 130 to 228. A text is a code of the system when it equals an entry.
  static std::vector<std::string_view> all_codes();

  ErrorKind kind() const { return kind_; }
  bool is_direct() const { return is_direct_kind(kind_); }

  // Catalogue answers: static texts, total over all kinds, no allocation. For `Storage`
  // and `Kesp` they are those of the wrapped error.
  std::string_view code() const;
  std::string_view title() const;
  std::uint16_t status() const;
  std::string_view remediation() const;

  // The human message: the message of a direct kind; the wrapped error's text for
  // `Storage` and `Kesp`.
  std::string message() const;
  // The structured details: those of a direct kind as stored; the wrapped error's details
  // object for `Storage` and `Kesp`.
  codec::Value details() const;

  // The wrapped error of a `Storage` or `Kesp` error; null for every other kind.
  const TolmStorageError* storage_error() const { return std::get_if<TolmStorageError>(&payload_); }
  const TessaryError* tessary_error() const { return std::get_if<TessaryError>(&payload_); }

  // The text form (what converting the error to a string gives): "[CODE] message" for a
  // direct kind, the message as stored with nothing added; the wrapped error's own text,
  // with no bracketed code, for `Storage` and `Kesp`.
  std::string to_text() const;

  // The problem document: a JSON object with exactly the members "type" (the problem
  // type base URI followed by the code), "title", "status" (an integer), "detail" (the
  // message), "code", "details" and "remediation", in that order. Non-finite floats in
  // the details become null, so the document is always writable as JSON. Cannot fail.
  codec::Value to_problem_json() const;

  // The JSON form, tagged by "kind" inside the object: {"kind": wire name, "message": ...,
  // "details": ...} for a direct kind; {"kind": "storage" or "kesp", "variant": ...,
  // "data": ...} for the wrapped kinds.
  codec::Value to_json() const;
  // Reads the JSON form (the value is consumed). A direct kind needs "message" (a string)
  // and "details" (any value, null included), each once; other keys are ignored. The
  // refusals are the shared reader's; tolm/error/error_codec.h offers the same reader over
  // any source.
  static codec::ReadResult<TolmError> from_json(codec::Value v);

  // Copies, moves, comparison and destruction are compiled once, in the library (every
  // fallible call moves or copies errors, and the payload variant nests two error families).
  TolmError(const TolmError& other);
  TolmError(TolmError&& other) noexcept;
  TolmError& operator=(const TolmError& other);
  TolmError& operator=(TolmError&& other) noexcept;
  ~TolmError();
  bool operator==(const TolmError& other) const;

 private:
  struct Direct {
    std::string message;
    codec::Value details;
    bool operator==(const Direct&) const = default;
  };

  TolmError(ErrorKind kind, Direct direct) : kind_(kind), payload_(std::move(direct)) {}

  ErrorKind kind_;
  std::variant<Direct, TolmStorageError, TessaryError> payload_;
};

// Appends the text form of `error` to `out`.
void display_tolm_error(const TolmError& error, std::string& out);

}  // namespace tolm::error

// Formats as the text form: fmt::format("{}", e) == e.to_text().
template <>
struct fmt::formatter<tolm::error::TolmError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tolm::error::TolmError& e, fmt::format_context& ctx) const {
    std::string text = e.to_text();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
