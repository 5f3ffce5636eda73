#include "tolm/client/cards/reads.h"

#include <fmt/format.h>

#include "tolm/client/transport/json_request.h"
#include "tolm/codec/try.h"

namespace tolm::client::cards {

namespace {

using transport::percent_encode;

TolmError identity_mismatch() {
  return TolmError::make(error::ErrorKind::RegistryCardRefUidNotResolvableHere,
                         "the server response does not match the requested Card UID identity",
                         codec::Value(codec::Object{}));
}

TolmError missing_space() {
  return TolmError::make(error::ErrorKind::RegistryInvalidCardSpec, "exact CardRef is missing its resolved space",
                         codec::Value(codec::Object{}));
}

std::string by_ref_path(spec::CardKind kind, std::string_view space, std::string_view name, std::string_view version) {
  return fmt::format("/v1/cards/by-ref?kind={}&space={}&name={}&version={}", spec::card_kind_name(kind),
                     percent_encode(space), percent_encode(name), percent_encode(version));
}

std::string by_uid_path(spec::CardKind kind, std::string_view uid) {
  return fmt::format("/v1/cards/by-uid/{}/{}", spec::card_kind_name(kind), percent_encode(uid));
}

// The concrete (pinned) version of a read card, if it has one.
std::optional<std::string_view> pinned_version(const card::Metadata& m) {
  if (!m.version || m.version->form != card::VersionSelector::Form::Pin) return std::nullopt;
  return std::string_view(m.version->text);
}

// Whether the card is the one the selector asks for.
bool matches(const CardSelector& sel, const card::CardHelper& card) {
  const auto& m = card.metadata;
  auto version = pinned_version(m);
  return std::visit(
      [&](const auto& s) -> bool {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, selector::Named>) {
          if (!s.version) return true;
          return card.kind == s.kind && m.space == s.space && m.name == s.name && version == *s.version;
        } else if constexpr (std::is_same_v<S, selector::Exact>) {
          const auto& r = s.ref;
          if (card.kind != r.kind || m.space != r.space || m.name != r.name || version != r.version) return false;
          return !r.uid || m.uid == r.uid;
        } else {
          if (card.kind != s.kind || m.uid != s.uid) return false;
          if (s.space && m.space != *s.space) return false;
          if (s.name && m.name != *s.name) return false;
          return !s.version || version == *s.version;
        }
      },
      sel);
}

std::expected<std::string, TolmError> selector_path(const CardSelector& sel) {
  return std::visit(
      [](const auto& s) -> std::expected<std::string, TolmError> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, selector::Named>) {
          if (s.version) return by_ref_path(s.kind, s.space, s.name, *s.version);
          return fmt::format("/v1/cards/{}/{}/{}/latest", spec::card_kind_name(s.kind), percent_encode(s.space),
                             percent_encode(s.name));
        } else if constexpr (std::is_same_v<S, selector::Exact>) {
          if (!s.ref.space) return std::unexpected(missing_space());
          // A reference that carries its uid is read by uid and then compared whole.
          if (s.ref.uid) return by_uid_path(s.ref.kind, *s.ref.uid);
          return by_ref_path(s.ref.kind, *s.ref.space, s.ref.name, s.ref.version);
        } else {
          return by_uid_path(s.kind, s.uid);
        }
      },
      sel);
}

bool visible_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

}  // namespace

boost::asio::awaitable<std::expected<CardsHandle, TolmError>> connect_cards_handle(Client client) {
  TOLM_CO_ASSIGN_OR_RETURN(auto ready, co_await ensure_client_authenticated(std::move(client)));
  co_return CardsHandle{std::move(ready)};
}

std::string form_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string list_cards_path(const ListCardsQuery& q) {
  std::string query;
  auto add = [&](std::string_view key, std::string_view value) {
    if (!query.empty()) query += '&';
    query += form_encode(key);
    query += '=';
    query += form_encode(value);
  };
  if (q.kind) add("kind", spec::card_kind_name(*q.kind));
  if (q.space) add("space", *q.space);
  if (q.name) add("name", *q.name);
  if (q.version_range) add("version_range", *q.version_range);
  if (q.status) add("status", card_status_name(*q.status));
  if (q.filter) add("filter", *q.filter);
  add("include_prerelease", q.include_prerelease ? "true" : "false");
  if (q.limit) add("limit", std::to_string(*q.limit));
  if (q.cursor) add("cursor", *q.cursor);
  return "/v1/cards?" + query;
}

boost::asio::awaitable<std::expected<ListCardsResponse, TolmError>> list_cards(const CardsHandle& handle,
                                                                               ListCardsQuery query) {
  auto ctx = handle.client.transport->context();
  std::string path = list_cards_path(query);
  co_return co_await transport::request_json<ListCardsResponse>(ctx, "GET", path);
}

CardSelector set_selector_version(CardSelector selector, std::string version) {
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, selector::Exact>) {
          s.ref.version = std::move(version);
        } else {
          s.version = std::move(version);
        }
      },
      selector);
  return selector;
}

boost::asio::awaitable<std::expected<GetCardResponse, CardClientError>> get_card_exact(Client client,
                                                                                       CardSelector selector) {
  auto path = selector_path(selector);
  if (!path) co_return std::unexpected(CardClientError(std::move(path.error())));
  auto ctx = client.transport->context();
  auto got = co_await transport::request_json<GetCardResponse>(ctx, "GET", *path);
  if (!got) co_return std::unexpected(CardClientError(std::move(got.error())));
  if (!matches(selector, got->card)) co_return std::unexpected(CardClientError(identity_mismatch()));
  co_return std::move(*got);
}

TolmError data_card_uid_required_error() {
  return TolmError::make(error::ErrorKind::DataValidation, "server DataCard response requires a Card UID",
                         codec::Value(codec::Object{}));
}

TolmError model_card_uid_required_error() {
  return TolmError::make(error::ErrorKind::ModelValidation, "server ModelCard response requires a Card UID",
                         codec::Value(codec::Object{}));
}

std::expected<spec::CardRef, CardClientError> check_resolved_card_ref(const card::CardHelper& card) {
  auto version = pinned_version(card.metadata);
  if (!version) {
    return std::unexpected(TolmError::make(error::ErrorKind::RegistryInvalidVersionBlock,
                                           "server response did not contain a resolved version",
                                           codec::Value(codec::Object{})));
  }
  if (!card.metadata.space) {
    return std::unexpected(TolmError::make(error::ErrorKind::RegistryInvalidCardSpec,
                                           "server response did not contain a resolved space",
                                           codec::Value(codec::Object{})));
  }
  return spec::CardRef{card.kind, card.metadata.name, std::string(*version), card.metadata.space, card.metadata.uid};
}

boost::asio::awaitable<std::expected<spec::CardRef, TolmError>> resolve_latest_card(const CardsHandle& handle,
                                                                                     spec::CardKind kind,
                                                                                     std::string space,
                                                                                     std::string name) {
  CardSelector latest = selector::Named{kind, std::move(space), std::move(name), {}};
  auto got = co_await get_card_exact(handle.client, std::move(latest));
  if (!got) co_return std::unexpected(card_client_error_to_tolm_error(std::move(got.error())));
  auto ref = check_resolved_card_ref(got->card);
  if (!ref) co_return std::unexpected(card_client_error_to_tolm_error(std::move(ref.error())));
  co_return std::move(*ref);
}

boost::asio::awaitable<std::expected<ArtifactInventoryResponse, CardClientError>> list_card_artifacts(
    Client client, std::string uid) {
  auto ctx = client.transport->context();
  std::string path = "/v1/cards/" + percent_encode(uid) + "/artifacts";
  auto got = co_await transport::request_json<ArtifactInventoryResponse>(ctx, "GET", path);
  if (!got) co_return std::unexpected(CardClientError(std::move(got.error())));
  co_return std::move(*got);
}

boost::asio::awaitable<std::expected<void, TolmError>> delete_card(const CardsHandle& handle,
                                                                   CardSelector selector) {
  std::string path;
  if (auto* named = std::get_if<selector::Named>(&selector)) {
    if (!named->version) {
      co_return std::unexpected(TolmError::make(error::ErrorKind::RegistryVersionRequired,
                                                "an exact version is required for this operation",
                                                codec::Value(codec::Object{})));
    }
    path = by_ref_path(named->kind, named->space, named->name, *named->version);
  } else if (auto* exact = std::get_if<selector::Exact>(&selector)) {
    if (!exact->ref.space) co_return std::unexpected(missing_space());
    path = by_ref_path(exact->ref.kind, *exact->ref.space, exact->ref.name, exact->ref.version);
  } else {
    const auto& by_uid = std::get<selector::ByUid>(selector);
    if (by_uid.space || by_uid.name || by_uid.version) {
      auto read = co_await get_card_exact(handle.client, selector);
      if (!read) co_return std::unexpected(card_client_error_to_tolm_error(std::move(read.error())));
    }
    path = by_uid_path(by_uid.kind, by_uid.uid);
  }
  auto ctx = handle.client.transport->context();
  TOLM_CO_TRY(co_await transport::request_json<DeleteCardResponse>(ctx, "DELETE", path));
  co_return std::expected<void, TolmError>();
}

boost::asio::awaitable<std::expected<PartUrlResponse, TolmError>> request_part_url(
    Client client, std::string upload_id, std::uint32_t part_number, std::optional<std::string> idempotency_key) {
  auto ctx = client.transport->context();
  std::string path = "/v1/cards/upload/" + percent_encode(upload_id) + "/part-url?part_number=" +
                     std::to_string(part_number);
  transport::JsonRequestOptions options;
  options.idempotency_key = std::move(idempotency_key);
  co_return co_await transport::request_json<PartUrlResponse>(ctx, "POST", path, std::move(options));
}

std::optional<std::string> response_request_id(const transport::HttpHeaders& headers) {
  for (const auto& [name, value] : headers) {
    if (name.size() != transport::kRequestIdHeader.size()) continue;
    bool equal = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(name[i])) != transport::kRequestIdHeader[i]) equal = false;
    }
    if (!equal) continue;
    if (!visible_ascii(value)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace tolm::client::cards
