#include "tolm/client/cards/upload.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "tolm/client/cards/digest.h"
#include "tolm/client/cards/file_io.h"
#include "tolm/client/cards/reads.h"
#include "tolm/client/cards/upload_body.h"
#include "tolm/client/transport/json_request.h"
#include "tolm/client/transport/request.h"
#include "tolm/codec/try.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::cards {

namespace {

using transport::HttpHeaders;

constexpr std::uint64_t kMaxPartSize = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
// Reads of a part or block grow its buffer by at most this much at a time.
constexpr std::size_t kPartReadStep = 8 << 20;

ArtifactTransferError plan_invalid(std::string_view reason) { return {transfer::PlanInvalid{reason}}; }

bool status_ok(std::uint16_t s) { return s >= 200 && s <= 299; }

// The local file behind an upload, read on the blocking pool part by part.
class PartSource {
 public:
  PartSource(std::filesystem::path path, std::optional<std::uint64_t> size) : path_(std::move(path)), size_(size) {}

  // Exactly `n` bytes, fewer only at the end, none when nothing is left. The buffer is
  // never larger than what the file still holds.
  boost::asio::awaitable<std::expected<std::optional<std::string>, ArtifactTransferError>> read(std::uint64_t n) {
    auto job = [this, n]() -> std::expected<std::optional<std::string>, IoFailure> {
      if (!file_) {
        TOLM_ASSIGN_OR_RETURN(auto opened, ReadFile::open(path_));
        file_.emplace(std::move(opened));
      }
      std::string part;
      std::uint64_t want = n;
      if (size_) want = std::min(want, *size_ > consumed_ ? *size_ - consumed_ : std::uint64_t{0});
      // At least one byte is asked for, to learn whether the file has more than it said.
      part.reserve(static_cast<std::size_t>(std::max<std::uint64_t>(std::min(want, n), 1)));
      while (part.size() < n) {
        std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n - part.size(), kPartReadStep));
        std::size_t at = part.size();
        part.resize(at + step);
        TOLM_ASSIGN_OR_RETURN(std::size_t got, file_->read_full(part.data() + at, step));
        part.resize(at + got);
        if (got < step) break;
      }
      consumed_ += part.size();
      if (part.empty()) return std::optional<std::string>();
      return std::optional<std::string>(std::move(part));
    };
    auto out = co_await runtime::spawn_blocking(std::move(job));
    if (!out) co_return std::unexpected(ArtifactTransferError{IoFailure{"background task failed"}});
    if (!*out) co_return std::unexpected(ArtifactTransferError{std::move(out->error())});
    co_return std::move(**out);
  }

 private:
  std::filesystem::path path_;
  std::optional<std::uint64_t> size_;
  std::optional<ReadFile> file_;
  std::uint64_t consumed_ = 0;
};

std::expected<void, ArtifactTransferError> check_plan_headers(const std::vector<HeaderPair>& headers) {
  for (const auto& h : headers) {
    if (!transport::is_valid_header_name(h.name) || !transport::is_valid_header_value(h.value)) {
      return std::unexpected(plan_invalid("upload plan header is not a valid HTTP header"));
    }
  }
  return {};
}

std::expected<void, ArtifactTransferError> check_plan(const UploadPlan& plan, const UploadSource& source) {
  if (const auto* m = std::get_if<plan::Multipart>(&plan)) {
    if (m->part_count.negative || m->part_size_bytes.negative || m->part_count.value == 0 ||
        m->part_size_bytes.value == 0) {
      return std::unexpected(plan_invalid("multipart part count and size must be positive"));
    }
    if (m->part_count.value > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(plan_invalid("multipart part count"));
    }
    if (m->part_size_bytes.value > kMaxPartSize) return std::unexpected(plan_invalid("multipart part size"));
    if (source.size && m->part_count.value > *source.size) {
      return std::unexpected(plan_invalid("multipart plan has more parts than the artifact has bytes"));
    }
    return check_plan_headers(m->required_headers);
  }
  if (const auto* a = std::get_if<plan::AzureBlockBlob>(&plan)) {
    if (a->block_size_bytes.negative || a->block_count_planned.negative || a->block_size_bytes.value == 0 ||
        a->block_count_planned.value == 0) {
      return std::unexpected(plan_invalid("Azure block count and size must be positive"));
    }
    if (a->block_size_bytes.value > kMaxPartSize) return std::unexpected(plan_invalid("Azure block size"));
    return {};
  }
  if (const auto* p = std::get_if<plan::SinglePut>(&plan)) return check_plan_headers(p->required_headers);
  return {};
}

HttpHeaders plan_headers(const std::vector<HeaderPair>& required, const std::string& key) {
  HttpHeaders h;
  for (const auto& r : required) h.emplace_back(r.name, r.value);
  h.emplace_back(std::string(transport::kIdempotencyKeyHeader), key);
  return h;
}

// A whole file as one streamed PUT: presigned (no credential) or on the platform's own
// origin (with the access token, request id and trace headers).
boost::asio::awaitable<std::expected<UploadOutcome, ArtifactTransferError>> put_file(
    const Client& client, std::string url, HttpHeaders headers, const UploadSource& source,
    const UploadContext& context, bool authenticated) {
  auto ctx = client.transport->context();
  std::optional<std::uint64_t> total = source.size;
  auto pipe = FileBodyPipe::open(source.path, {.length = source.size, .on_sent = [&context, total](std::uint64_t n) {
                                                 if (context.progress) context.progress(n, total);
                                               }});
  if (!authenticated) {
    auto body = pipe->body();
    auto res = co_await transport::send_external_request(ctx, "PUT", url, headers, std::move(body));
    if (auto failure = pipe->failure()) co_return std::unexpected(ArtifactTransferError{std::move(*failure)});
    if (!res) co_return std::unexpected(ArtifactTransferError{transfer::Transport{"upload"}});
    if (!status_ok(res->status)) co_return std::unexpected(ArtifactTransferError{presigned_rejection_error(res->status)});
    co_return UploadOutcome();
  }
  auto absolute = transport::check_request_origin(ctx.origin, url);
  if (!absolute) co_return std::unexpected(ArtifactTransferError{std::move(absolute.error())});
  auto bearer = co_await transport::bearer_header_value(*ctx.auth, false);
  if (!bearer) co_return std::unexpected(ArtifactTransferError{std::move(bearer.error())});
  transport::HttpRequest req;
  req.method = "PUT";
  req.url = std::move(*absolute);
  req.headers.emplace_back(std::string(transport::kAccessTokenHeader), std::string(bearer->view()));
  req.headers.emplace_back(std::string(transport::kRequestIdHeader), transport::request_id_or_new(std::nullopt));
  for (auto& h : transport::traceparent_header_value()) req.headers.push_back(std::move(h));
  req.sensitive_headers = {std::string(transport::kAccessTokenHeader)};
  req.inactivity_limit = ctx.external_inactivity_limit;
  auto body = pipe->body();
  req.body_stream = std::move(body.stream);
  req.body_length = body.length;
  req.body_ready = std::move(body.ready);
  auto res = co_await ctx.http->send(std::move(req));
  if (auto failure = pipe->failure()) co_return std::unexpected(ArtifactTransferError{std::move(*failure)});
  if (!res) co_return std::unexpected(ArtifactTransferError{transport::transport_error(res.error())});
  if (!status_ok(res->status)) co_return std::unexpected(ArtifactTransferError{transport::error_from_response(std::move(*res))});
  co_return UploadOutcome();
}

boost::asio::awaitable<std::expected<UploadOutcome, ArtifactTransferError>> run_multipart(
    const Client& client, const plan::Multipart& plan, const UploadSource& source, const UploadContext& context) {
  auto ctx = client.transport->context();
  auto timer = ctx.retry_timer ? ctx.retry_timer : std::make_shared<transport::SteadyRetryTimer>();
  const std::uint32_t part_count = static_cast<std::uint32_t>(plan.part_count.value);
  const std::uint64_t part_size = plan.part_size_bytes.value;
  std::uint64_t expected_total = source.size.value_or(
      part_size > std::numeric_limits<std::uint64_t>::max() / part_count ? std::numeric_limits<std::uint64_t>::max()
                                                                         : part_size * part_count);
  PartSource reader(source.path, source.size);
  completion::Multipart done;
  done.parts.reserve(std::min<std::uint32_t>(part_count, 10000));
  std::uint64_t sent = 0;
  HttpHeaders headers = plan_headers(plan.required_headers, context.idempotency_key);
  for (std::uint32_t number = 1; number <= part_count; ++number) {
    TOLM_CO_ASSIGN_OR_RETURN(auto part, co_await reader.read(part_size));
    if (!part) co_return std::unexpected(ArtifactTransferError{transfer::SizeMismatch{expected_total, sent}});
    if (!context.part_url_minter) co_return std::unexpected(ArtifactTransferError{transfer::MissingHook{"part_url_minter"}});
    for (std::size_t attempt = 0;; ++attempt) {
      TOLM_CO_ASSIGN_OR_RETURN(std::string url, co_await context.part_url_minter(number));
      transport::ExternalBody body;
      body.bytes = *part;
      auto res = co_await transport::send_external_request(ctx, "PUT", url, headers, std::move(body));
      bool retryable = !res || res->status == 403 || (res->status >= 500 && res->status <= 599);
      if (retryable && attempt + 1 < 3) {
        co_await timer->wait(kMultipartRetryDelays[attempt]);
        continue;
      }
      if (!res) co_return std::unexpected(ArtifactTransferError{transfer::Transport{"upload"}});
      if (!status_ok(res->status)) co_return std::unexpected(ArtifactTransferError{presigned_rejection_error(res->status)});
      auto etag = res->header("etag");
      if (!etag || !std::all_of(etag->begin(), etag->end(), [](char ch) {
            auto c = static_cast<unsigned char>(ch);
            return c == '\t' || (c >= 0x20 && c <= 0x7E);
          })) {
        co_return std::unexpected(ArtifactTransferError{transfer::MissingETag{number}});
      }
      sent += part->size();
      if (context.progress) context.progress(sent, source.size);
      done.parts.push_back(CompletedPart{number, std::string(*etag)});
      break;
    }
  }
  TOLM_CO_ASSIGN_OR_RETURN(auto rest, co_await reader.read(1));
  if (rest) co_return std::unexpected(ArtifactTransferError{transfer::SizeMismatch{expected_total, sent + 1}});
  if (source.size && *source.size != sent) {
    co_return std::unexpected(ArtifactTransferError{transfer::SizeMismatch{*source.size, sent}});
  }
  co_return UploadOutcome(std::move(done));
}

std::string block_id(std::uint64_t index) {
  std::string digits = std::to_string(index);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()));
}

boost::asio::awaitable<std::expected<UploadOutcome, ArtifactTransferError>> run_azure(
    const Client& client, const plan::AzureBlockBlob& plan, const UploadSource& source, const UploadContext& context) {
  auto ctx = client.transport->context();
  if (!source.size) co_return std::unexpected(plan_invalid("Azure upload requires a known source size"));
  const std::uint64_t size = *source.size;
  const std::uint64_t block = plan.block_size_bytes.value;
  if (size > std::numeric_limits<std::uint64_t>::max() - (block - 1)) {
    co_return std::unexpected(plan_invalid("Azure block count overflow"));
  }
  std::uint64_t count = (size + block - 1) / block;
  if (count != plan.block_count_planned.value) {
    co_return std::unexpected(ArtifactTransferError{transfer::SizeMismatch{plan.block_count_planned.value, count}});
  }
  PartSource reader(source.path, source.size);
  std::uint64_t index = 0;
  std::uint64_t sent = 0;
  HttpHeaders headers = {{std::string(transport::kIdempotencyKeyHeader), context.idempotency_key}};
  for (;;) {
    TOLM_CO_ASSIGN_OR_RETURN(auto bytes, co_await reader.read(block));
    if (!bytes) break;
    if (sent + bytes->size() > size) {
      co_return std::unexpected(ArtifactTransferError{transfer::SizeMismatch{size, sent + bytes->size()}});
    }
    std::string url = plan.sas_url + "&comp=block&blockid=" + block_id(index);
    std::uint64_t length = bytes->size();
    transport::ExternalBody body;
    body.bytes = std::move(*bytes);
    auto res = co_await transport::send_external_request(ctx, "PUT", url, headers, std::move(body));
    if (!res) co_return std::unexpected(ArtifactTransferError{transfer::Transport{"upload"}});
    if (!status_ok(res->status)) co_return std::unexpected(ArtifactTransferError{presigned_rejection_error(res->status)});
    sent += length;
    ++index;
    if (context.progress) context.progress(sent, size);
  }
  if (sent != size) co_return std::unexpected(ArtifactTransferError{transfer::SizeMismatch{size, sent}});
  co_return UploadOutcome(completion::AzureBlockBlob{static_cast<std::uint32_t>(index)});
}

}  // namespace

TolmError presigned_rejection_error(std::uint16_t status) {
  using namespace error::storage;
  if (status == 403) {
    return TolmError(error::TolmStorageError(PresignExpired{"backend rejected presigned URL with HTTP 403"}));
  }
  if (status == 412) return TolmError(error::TolmStorageError(PreconditionFailed{}));
  if (status == 416) return TolmError(error::TolmStorageError(RangeNotSatisfiable{}));
  if (status >= 500 && status <= 599) return TolmError(error::TolmStorageError(BackendUnavailable{status}));
  return TolmError(error::TolmStorageError(Backend{"backend returned HTTP " + std::to_string(status)}));
}

boost::asio::awaitable<std::expected<UploadOutcome, ArtifactTransferError>> execute_upload_plan(
    Client client, UploadPlan plan, UploadSource source, UploadContext context) {
  TOLM_CO_TRY(check_plan(plan, source));
  if (auto* p = std::get_if<plan::SinglePut>(&plan)) {
    HttpHeaders headers = plan_headers(p->required_headers, context.idempotency_key);
    co_return co_await put_file(client, p->put_url, std::move(headers), source, context, false);
  }
  if (auto* p = std::get_if<plan::LocalFs>(&plan)) {
    HttpHeaders none;
    co_return co_await put_file(client, p->put_url, std::move(none), source, context, true);
  }
  if (auto* p = std::get_if<plan::Multipart>(&plan)) co_return co_await run_multipart(client, *p, source, context);
  co_return co_await run_azure(client, std::get<plan::AzureBlockBlob>(plan), source, context);
}

boost::asio::awaitable<std::expected<void, CardClientError>> upload_planned_artifact(
    Client client, CardUploadEntry entry, std::filesystem::path source, std::optional<std::string> idempotency_key,
    TransferReporter reporter) {
  auto fail = [](ArtifactTransferError e) { return std::unexpected(CardClientError(std::move(e))); };
  auto stat_job = [path = source]() -> std::expected<std::uint64_t, IoFailure> {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_os_error());
    return static_cast<std::uint64_t>(st.st_size);
  };
  auto stat = co_await runtime::spawn_blocking(std::move(stat_job));
  if (!stat) co_return fail(ArtifactTransferError{IoFailure{"background task failed"}});
  if (!*stat) co_return fail(ArtifactTransferError{std::move(stat->error())});
  const std::uint64_t size = **stat;

  UploadContext context;
  context.idempotency_key = idempotency_key.value_or(transport::request_id_or_new(std::nullopt));
  if (reporter) {
    reporter(TransferReport{TransferReport::Kind::Start, entry.relative_path, 0, size});
    context.progress = [reporter, key = entry.relative_path](std::uint64_t sent, std::optional<std::uint64_t> total) {
      reporter(TransferReport{TransferReport::Kind::Progress, key, sent, total});
    };
  }
  if (std::holds_alternative<plan::Multipart>(entry.plan)) {
    context.part_url_minter = [client, id = entry.upload_id, idempotency_key](std::uint32_t part)
        -> boost::asio::awaitable<std::expected<std::string, ArtifactTransferError>> {
      auto got = co_await request_part_url(client, id, part, idempotency_key);
      if (!got) co_return std::unexpected(ArtifactTransferError{std::move(got.error())});
      co_return std::move(got->url);
    };
  }
  bool needs_details = !std::holds_alternative<plan::SinglePut>(entry.plan) &&
                       !std::holds_alternative<plan::LocalFs>(entry.plan);
  UploadSource upload_source{source, size};
  auto outcome = co_await execute_upload_plan(client, entry.plan, std::move(upload_source), std::move(context));
  if (!outcome) co_return fail(std::move(outcome.error()));
  UploadCompletion completion = completion::SinglePut{};
  if (*outcome) {
    completion = std::move(**outcome);
  } else if (needs_details) {
    co_return fail(ArtifactTransferError{transfer::PlanMismatch{
        "server-completable upload outcome", "provider upload reported complete without completion details"}});
  }
  auto ctx = client.transport->context();
  std::string path = "/v1/cards/upload/" + transport::percent_encode(entry.upload_id) + "/complete";
  transport::JsonRequestOptions options;
  options.idempotency_key = idempotency_key.value_or(transport::request_id_or_new(std::nullopt));
  auto done = co_await transport::request_json<UploadCompleteResponse>(ctx, "POST", path, completion, std::move(options));
  if (!done) co_return fail(ArtifactTransferError{std::move(done.error())});
  co_return std::expected<void, CardClientError>();
}

}  // namespace tolm::client::cards
