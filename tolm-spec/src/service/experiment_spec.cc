#include "tolm/service/experiment_spec.h"

#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/spec/metadata_rules.h"

namespace tolm::service {

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool ends_with_utc(std::string_view text) {
  if (text.size() < 3) return false;
  std::string_view tail = text.substr(text.size() - 3);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(tail[0]) == 'u' && lower(tail[1]) == 't' && lower(tail[2]) == 'c';
}

}  // namespace

std::expected<codec::UtcDateTime, std::string> parse_experiment_instant(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  if (ends_with_utc(text)) {
    std::string zulu(text.substr(0, text.size() - 3));
    zulu += 'Z';
    return codec::parse_rfc3339(zulu);
  }
  return codec::parse_rfc3339(text);
}

codec::ReadResult<ExperimentSpec> read_experiment_spec(codec::Value value) {
  return codec::decode_value<ExperimentSpec>(std::move(value));
}

codec::ReadResult<std::map<std::string, ParameterValue>> read_parameter_values(
    codec::Value value) {
  return codec::decode_value<std::map<std::string, ParameterValue>>(std::move(value));
}

codec::ReadResult<std::vector<RunRef>> read_run_ref_list(codec::Value value) {
  return codec::decode_value<std::vector<RunRef>>(std::move(value));
}

codec::ReadResult<RunRef> read_run_ref(codec::Value value) {
  return codec::decode_value<RunRef>(std::move(value));
}

codec::ReadResult<RunKind> read_run_kind(codec::Value value) {
  return codec::decode_value<RunKind>(std::move(value));
}

codec::ReadResult<std::vector<MetricEntry>> read_metric_entries(codec::Value value) {
  return codec::decode_value<std::vector<MetricEntry>>(std::move(value));
}

codec::ReadResult<std::optional<std::string>> read_run_space(codec::Value value) {
  auto space = codec::decode_value<std::optional<std::string>>(std::move(value));
  if (!space) return space;
  if (auto ok = spec::check_optional_identifier(*space); !ok) {
    return std::unexpected(codec::custom_error(ok.error()));
  }
  return space;
}

codec::ReadResult<RunLabels> read_run_labels(codec::Value value) {
  codec::ValueSource src(value);
  return codec::RunLabelsCodec::read(src);
}

}  // namespace tolm::service

namespace tolm::codec {

ReadResult<service::RunLabels> RunLabelsCodec::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok != Token::Object) return std::unexpected(src.invalid_type("a map"));
  TOLM_TRY(src.begin_object());
  service::RunLabels out;
  auto fail = [&](ReadError e) {
    src.abandon_object();
    return std::unexpected(src.fix(std::move(e)));
  };
  while (true) {
    TOLM_ASSIGN_OR_RETURN(auto key, src.next_key());
    if (!key) break;
    std::string k(*key);
    if (!spec::is_qualified_key(k)) {
      return fail(custom_error(std::string(spec::message(spec::MetadataRuleError::InvalidKey))));
    }
    auto v = Codec<std::string>::read(src);
    if (!v) return fail(std::move(v.error()));
    if (!spec::is_qualified_label_value(*v)) {
      return fail(
          custom_error(std::string(spec::message(spec::MetadataRuleError::InvalidLabelValue))));
    }
    out.insert_or_assign(std::move(k), std::move(*v));
  }
  TOLM_TRY(src.end_object());
  return out;
}

ReadResult<std::optional<UtcDateTime>> ExperimentInstantCodec::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok == Token::Null) {
    TOLM_TRY(src.read_null());
    return std::optional<UtcDateTime>();
  }
  if (tok != Token::String) {
    return std::unexpected(src.invalid_type("an RFC 3339 formatted date and time string"));
  }
  TOLM_ASSIGN_OR_RETURN(auto text, src.read_string());
  auto t = service::parse_experiment_instant(text);
  if (!t) return std::unexpected(src.fix(custom_error(std::move(t.error()))));
  return std::optional<UtcDateTime>(*t);
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(service::RunKind)
TOLM_DEFINE_CODEC(service::ParameterValue)
TOLM_DEFINE_CODEC(service::RunRef)
TOLM_DEFINE_CODEC(service::MetricEntry)
TOLM_DEFINE_CODEC(service::ExperimentSpec)

}  // namespace tolm::codec
