// The Cards handle and its registry reads: listing card summaries page by page, reading
// one card by a selector (with a check that the answer is the card asked for), resolving
// the latest version of a name, the artifact inventory of a card, deleting one card
// version, and asking for the presigned URL of one part of a multipart upload.
//
//   auto handle = co_await connect_cards_handle(client);     // the first token exchange
//   auto page = co_await list_cards(*handle, {.kind = spec::CardKind::Model});
//   auto got = co_await get_card_exact(handle->client, CardSelector{selector::ByUid{...}});
//   auto ref = co_await resolve_latest_card(*handle, spec::CardKind::Prompt, "team", "x");
//
// Every operation runs on the shared runtime and sends its request through the client's
// transport (access token, request id, trace headers, resends of GET and DELETE). The
// handle is immutable after connect and may be used by any number of operations at once;
// the operations take copies of what they need (a Client is a few shared references).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/cards/card_client_error.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/client.h"
#include "tolm/client/documents/api_answers.h"
#include "tolm/spec/card_kind.h"
#include "tolm/spec/card_ref.h"

namespace tolm::client::cards {

struct CardsHandle {
  Client client;
};

// Primes the client's token and builds the handle. Failures as TolmError.
boost::asio::awaitable<std::expected<CardsHandle, TolmError>> connect_cards_handle(Client client);

struct ListCardsQuery {
  std::optional<spec::CardKind> kind;
  std::optional<std::string> space;
  std::optional<std::string> name;
  std::optional<std::string> version_range;
  std::optional<CardStatus> status;
  std::optional<std::string> filter;  // the canonical text of a query expression
  bool include_prerelease = false;
  std::optional<std::int32_t> limit;
  std::optional<std::string> cursor;
};

// "/v1/cards?" + the form-encoded query, keys in the fixed order.
std::string list_cards_path(const ListCardsQuery& query);

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a blank is "+".
std::string form_encode(std::string_view value);

boost::asio::awaitable<std::expected<ListCardsResponse, TolmError>> list_cards(const CardsHandle& handle,
                                                                               ListCardsQuery query);

namespace selector {
struct Named {
  spec::CardKind kind = spec::CardKind::Data;
  std::string space;
  std::string name;
  std::optional<std::string> version;  // none: the latest
};
struct Exact {
  spec::CardRef ref;
};
struct ByUid {
  spec::CardKind kind = spec::CardKind::Data;
  std::string uid;
  std::optional<std::string> space;
  std::optional<std::string> name;
  std::optional<std::string> version;
};
}  // namespace selector

using CardSelector = std::variant<selector::Named, selector::Exact, selector::ByUid>;

// The same selector with its version replaced.
CardSelector set_selector_version(CardSelector selector, std::string version);

// The card the selector names. A uid (ByUid, or an Exact reference carrying one) is read
// by uid; every answer is checked against what the selector gives
// (TOLM_REGISTRY_400_CARD_REF_UID_NOT_RESOLVABLE_HERE on a mismatch). An Exact reference
// without a space fails before any request.
boost::asio::awaitable<std::expected<GetCardResponse, CardClientError>> get_card_exact(Client client,
                                                                                       CardSelector selector);

// The refusals of the Data and Model registries' get for a card the server returned
// without a UID.
TolmError data_card_uid_required_error();
TolmError model_card_uid_required_error();

// The exact reference of a read card: version (a pin) and space required.
std::expected<spec::CardRef, CardClientError> check_resolved_card_ref(const card::CardHelper& card);

boost::asio::awaitable<std::expected<spec::CardRef, TolmError>> resolve_latest_card(const CardsHandle& handle,
                                                                                     spec::CardKind kind,
                                                                                     std::string space,
                                                                                     std::string name);

boost::asio::awaitable<std::expected<ArtifactInventoryResponse, CardClientError>> list_card_artifacts(
    Client client, std::string uid);

// Deletes one card version: by name (version required), by exact reference (space
// required; its uid is not used) or by uid (read and compared first when space, name or
// version is given).
boost::asio::awaitable<std::expected<void, TolmError>> delete_card(const CardsHandle& handle,
                                                                   CardSelector selector);

// POST "/v1/cards/upload/{id}/part-url?part_number=N". The saga's idempotency key, when
// given, travels with it.
boost::asio::awaitable<std::expected<PartUrlResponse, TolmError>> request_part_url(
    Client client, std::string upload_id, std::uint32_t part_number, std::optional<std::string> idempotency_key);

// The "tolm-request-id" header's value, none when absent or holding a byte outside tab
// and visible ASCII.
std::optional<std::string> response_request_id(const transport::HttpHeaders& headers);

}  // namespace tolm::client::cards
