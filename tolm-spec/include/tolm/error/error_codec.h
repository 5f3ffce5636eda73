// The error area's records in the shared reader and writer engine, so that a record
// holding an error or a problem document reads and writes it like any other field, from
// and to every source and sink:
//
//   codec::decode_json<TolmError>(R"({"kind":"loader_io","message":"gone","details":null})")
//   codec::decode_json<TolmProblem>(body)
//   codec::encode_value(storage_error)   // {"variant": ..., "data": ...}
//
// Kept apart from the error headers because it pulls in the whole engine.
#pragma once

#include <string_view>
#include <tuple>

#include "tolm/codec/describe.h"
#include "tolm/error/problem.h"
#include "tolm/error/storage_error.h"
#include "tolm/error/tessary_error.h"
#include "tolm/error/tolm_error.h"

namespace tolm::codec {

// The JSON form of TolmError, tagged by "kind" inside the object.
template <>
struct Codec<error::TolmError> {
  static ReadResult<error::TolmError> read(Source& src);
  static void write(Sink& sink, const error::TolmError& e);
};

// The details form of a storage error: adjacently tagged, "variant" and "data".
template <>
struct Codec<error::TolmStorageError> {
  static ReadResult<error::TolmStorageError> read(Source& src);
  static void write(Sink& sink, const error::TolmStorageError& e);
};

// The details form of a telemetry-table error: adjacently tagged, "variant" and "data".
template <>
struct Codec<error::TessaryError> {
  static ReadResult<error::TessaryError> read(Source& src);
  static void write(Sink& sink, const error::TessaryError& e);
};

template <>
struct Record<error::TolmProblem> {
  using S = error::TolmProblem;
  static constexpr std::string_view name = "TolmProblem";
  static constexpr RecordOptions options{.unknown = Unknown::Refuse, .array_form = true};
  static constexpr auto fields = std::make_tuple(
      field("type", &S::type), field("title", &S::title), field("status", &S::status),
      field("detail", &S::detail), field("code", &S::code), field("details", &S::details),
      field("remediation", &S::remediation));
};
TOLM_DECLARE_CODEC(error::TolmProblem);

}  // namespace tolm::codec
