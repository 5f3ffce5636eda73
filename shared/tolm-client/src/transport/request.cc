#include "tolm/client/transport/request.h"

#include "tolm/runtime/trace.h"
#include "tolm/spec/url.h"
#include "tolm/spec/url_rules.h"
#include "tolm/spec/uuid.h"

namespace tolm::client::transport {
namespace {

TolmError internal(std::string message, std::string_view transport) {
  codec::Object details;
  details.push_back("transport", codec::Value(transport));
  return TolmError::make(error::ErrorKind::Internal, std::move(message),
                         codec::Value(std::move(details)));
}

}  // namespace

std::expected<std::string, TolmError> check_request_origin(std::string_view configured_origin,
                                                           std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    std::size_t start = url.find_first_not_of('/');
    std::string_view rest = start == std::string_view::npos ? std::string_view() : url.substr(start);
    std::string out;
    out.reserve(configured_origin.size() + 1 + rest.size());
    out.append(configured_origin).append("/").append(rest);
    return out;
  }
  if (auto parsed = spec::parse_url(url)) {
    auto origin = spec::check_origin_url(*parsed, /*bare=*/false);
    if (origin && *origin == configured_origin) return std::string(url);
  }
  codec::Object details;
  details.push_back("reason", codec::Value("cross_origin_url_rejected"));
  details.push_back("transport", codec::Value("http"));
  return std::unexpected(TolmError::make(
      error::ErrorKind::Validation,
      "authenticated request URL must match the configured Tolm origin",
      codec::Value(std::move(details))));
}

std::string request_id_or_new(std::optional<std::string_view> supplied) {
  if (supplied && !supplied->empty()) return std::string(*supplied);
  return spec::uuid_to_string(spec::new_uuid_v7());
}

HttpHeaders traceparent_header_value() {
  HttpHeaders out;
  for (auto& [name, value] : runtime::traceparent_headers()) out.emplace_back(std::move(name), std::move(value));
  return out;
}

HttpHeaders authorized_headers(std::string_view access_token, std::string_view request_id) {
  HttpHeaders out;
  std::string bearer;
  bearer.reserve(kBearerPrefix.size() + access_token.size());
  bearer.append(kBearerPrefix).append(access_token);
  out.emplace_back(std::string(kAccessTokenHeader), std::move(bearer));
  out.emplace_back(std::string(kRequestIdHeader), std::string(request_id));
  for (auto& h : traceparent_header_value()) out.push_back(std::move(h));
  return out;
}

TolmError body_read_error(const HttpError& error) {
  return internal("transport error reading response body: " + error.text, "http");
}

TolmError transport_error(const HttpError& error) {
  return internal("transport error: " + error.text, "http");
}

TolmError external_transport_error(const HttpError& error) {
  return internal("external transport error: " + error.text, "http-external");
}

}  // namespace tolm::client::transport
