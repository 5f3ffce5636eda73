// Answer types of the platform API read only by typed JSON requests
// (transport/json_request.h): a card read, and a principal's credential listing.
//
//   auto card = co_await request_json<GetCardResponse>(ctx, "GET",
//       "/v1/cards/by-uid/" + kind + "/" + percent_encode(uid));
//   auto list = co_await request_json<CredentialListResponse>(ctx, "GET",
//       "/v1/principals/" + id + "/credentials");
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tolm/card/envelope.h"
#include "tolm/client/documents/uuid_field.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/timestamp.h"
#include "tolm/spec/uuid.h"

namespace tolm::client {

// The answer of the card read endpoints: exactly these three members, all required;
// any other member is refused. The card is read with the card envelope reader; the two
// times are RFC 3339 date-times, held in UTC.
struct GetCardResponse {
  card::CardHelper card;
  codec::UtcDateTime created_at;
  codec::UtcDateTime updated_at;
  friend bool operator==(const GetCardResponse&, const GetCardResponse&) = default;
};

// The metadata of one principal credential, never the credential itself. The three
// times are kept as the server's text. Unknown members are skipped; in the array form
// the trailing optional members may be left out. Written back with every member, null
// for an absent one.
struct CredentialMetadata {
  spec::Uuid id;  // any UUID version
  std::string prefix;
  std::string created_at;
  std::optional<std::string> expires_at;
  std::optional<std::string> revoked_at;
  std::optional<std::string> last_used_at;
  friend bool operator==(const CredentialMetadata&, const CredentialMetadata&) = default;
};

// The answer of the credential listing endpoints: `credentials` is required and read
// once; other members are skipped.
struct CredentialListResponse {
  std::vector<CredentialMetadata> credentials;
  friend bool operator==(const CredentialListResponse&, const CredentialListResponse&) = default;
};

}  // namespace tolm::client

namespace tolm::codec {

template <>
struct Record<client::GetCardResponse> {
  static constexpr std::string_view name = "GetCardResponse";
  static constexpr auto fields = std::make_tuple(field("card", &client::GetCardResponse::card),
                                                 field("created_at", &client::GetCardResponse::created_at),
                                                 field("updated_at", &client::GetCardResponse::updated_at));
};
TOLM_DECLARE_CODEC(client::GetCardResponse);

template <>
struct Record<client::CredentialMetadata> {
  static constexpr std::string_view name = "CredentialMetadata";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field<client::FormattedUuid>("id", &client::CredentialMetadata::id),
                      field("prefix", &client::CredentialMetadata::prefix),
                      field("created_at", &client::CredentialMetadata::created_at),
                      field("expires_at", &client::CredentialMetadata::expires_at),
                      field("revoked_at", &client::CredentialMetadata::revoked_at),
                      field("last_used_at", &client::CredentialMetadata::last_used_at));
};
TOLM_DECLARE_CODEC(client::CredentialMetadata);

template <>
struct Record<client::CredentialListResponse> {
  static constexpr std::string_view name = "CredentialListResponse";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("credentials", &client::CredentialListResponse::credentials));
};
TOLM_DECLARE_CODEC(client::CredentialListResponse);

}  // namespace tolm::codec
