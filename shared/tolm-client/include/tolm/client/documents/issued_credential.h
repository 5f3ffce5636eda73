// The answer of issuing a credential for a Service or Agent principal: the id under
// which the credential is recorded and the credential itself, which the platform shows
// this one time only.
//
//   {"id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "credential": "tolm_pc_..."}
//
// Reading: the body is one JSON object (whitespace around it allowed); `id` (a UUID in
// any standard text form, see uuid_field.h) and `credential` (any string) are required,
// `id` reported first when both are missing; a repeated member is refused; other members
// are skipped. The credential is held in a Secret, wiped when the record is released,
// also when a later failure abandons it; no reading error ever quotes it.
#pragma once

#include <string_view>

#include "tolm/client/documents/uuid_field.h"
#include "tolm/client/secret.h"
#include "tolm/codec/describe.h"
#include "tolm/spec/uuid.h"

namespace tolm::client {

struct IssuedCredential {
  spec::Uuid id;
  Secret credential;
  friend bool operator==(const IssuedCredential&, const IssuedCredential&) = default;
};

// Reads the response body (an empty body reaches here as the text "null").
codec::ReadResult<IssuedCredential> read_issued_credential(std::string_view body);

}  // namespace tolm::client

namespace tolm::codec {

template <>
struct Record<client::IssuedCredential> {
  static constexpr std::string_view name = "IssuedCredential";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields =
      std::make_tuple(field<client::FormattedUuid>("id", &client::IssuedCredential::id),
                      field("credential", &client::IssuedCredential::credential));
};
TOLM_DECLARE_CODEC(client::IssuedCredential);

}  // namespace tolm::codec
