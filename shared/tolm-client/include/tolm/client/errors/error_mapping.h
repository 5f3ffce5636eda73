// The client's reading of errors that the platform reports: an error code, a message and
// a details value become the product-wide `TolmError`, so that an error raised by the
// server is handled exactly like one raised locally.
//
//   client_error_from_code("TOLM_STORAGE_404_UPLOAD_NOT_FOUND", "gone",
//                          parse(R"({"variant": "upload_not_found"})"))
//     -> TolmError::Storage wrapping UploadNotFound (the message "gone" is dropped)
//   client_error_from_code("TOLM_NOPE", "boom", Object{})
//     -> UpstreamFailure "server error: boom",
//        details {"original_code": "TOLM_NOPE", "original_details": {}}
//
// Codes beginning "TOLM_STORAGE_" may carry an artifact-storage error and codes beginning
// "TOLM_KESP_" a telemetry-table error, inside the details as an envelope that names the
// kind ("variant") and holds its data ("data"), in object form {"variant": .., "data": ..}
// (members in any order, others ignored) or array form [name, data]. The kind name is a
// string, or an object of one member, the name, whose value is null.
//
// Reading never fails: a details value that does not read falls back step by step
// (nested kind, code-only table, catalogue, upstream failure), and the reason it did not
// read is dropped. All functions are pure and callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tolm/codec/error.h"
#include "tolm/codec/value.h"
#include "tolm/error/storage_error.h"
#include "tolm/error/tessary_error.h"
#include "tolm/error/tolm_error.h"

namespace tolm::client::errors {

using error::StorageErrorKind;
using error::TessaryError;
using error::TessaryErrorKind;
using error::TolmError;
using error::TolmStorageError;

// Whether the data of a nested kind came after its "variant" member (or in the array
// form), or before it and was held back until the kind was known. The two read alike,
// except that held-back data of `InvalidPhysicalLayout` also accepts an empty object as
// the value of an enumeration's one-member object form ({"sort_key": {}}).
enum class DataOrder : bool { AfterVariant, BeforeVariant };

// ---- Storage family (22 kinds).

// The kind whose wire name equals `name` exactly (case-sensitive, nothing trimmed).
std::optional<StorageErrorKind> storage_kind_from_name(std::string_view name);
// A kind name as it stands under "variant": a string, or an object of exactly one member
// whose name is the wire name and whose value is null.
std::optional<StorageErrorKind> storage_kind_from_value(const codec::Value& value);
// The data of `kind`: null for a kind without data; the bare unsigned 64-bit number for
// `SizeInvalid`; an object for the others (every field required and never null, other
// members ignored, never an array). The failure text is for diagnosis only.
codec::ReadResult<TolmStorageError> storage_error_from_data(StorageErrorKind kind,
                                                            const codec::Value& data);

// ---- Telemetry-table family (65 kinds).

std::optional<TessaryErrorKind> tessary_kind_from_name(std::string_view name);
std::optional<TessaryErrorKind> tessary_kind_from_value(const codec::Value& value);
// As for storage; `RedactionFailed` takes a bare string, "column" of
// `InvalidPhysicalLayout` may be absent or null.
codec::ReadResult<TessaryError> tessary_error_from_data(TessaryErrorKind kind,
                                                        const codec::Value& data,
                                                        DataOrder order = DataOrder::AfterVariant);
// The kind of the code-only table: the 27 telemetry-table kinds without data, by their
// catalogue code ("TOLM_KESP_504_QUERY_TIMEOUT" -> QueryTimeout); nothing otherwise.
std::optional<TessaryErrorKind> tessary_unit_kind_from_code(std::string_view code);

// ---- Envelopes.

// Reads a details value as the envelope of one family. Nothing when it does not read.
std::optional<TolmStorageError> read_storage_envelope(const codec::Value& details);
std::optional<TessaryError> read_tessary_envelope(const codec::Value& details);

// ---- The mapping.

// The structured error of a code, a message and a details value (both taken over):
// 1. a code beginning "TOLM_STORAGE_" whose details read as a storage envelope gives
//    `Storage` (the code is not compared with the kind read);
// 2. a code beginning "TOLM_KESP_" whose details read as a telemetry envelope of a kind
//    whose own code equals it gives `Kesp`;
// 3. a code of the code-only table gives `Kesp` of that kind;
// 4. a catalogue code gives that kind with the message and details unchanged;
// 5. anything else gives `UpstreamFailure` with the message "server error: " + message
//    and the details {"original_code": code, "original_details": details}.
// `Storage` and `Kesp` drop the message. Never fails.
TolmError client_error_from_code(std::string_view code, std::string message,
                                 codec::Value details);

// The structured error of a problem document (the parsed body of an error response):
// code from "code" and message from "detail" when each is a string (else empty), details
// from "details" whatever its type (an empty object when absent); a value that is not an
// object gives an empty code, an empty message and an empty object. Then
// client_error_from_code. The HTTP status never takes part. Never fails.
TolmError client_error_from_problem(const codec::Value& problem);

}  // namespace tolm::client::errors
