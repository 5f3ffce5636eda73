#include "tolm/ops/operator_spec.h"

#include "tolm/codec/try.h"
#include "ops/merged_union.h"
#include "tolm/codec/define.h"

namespace tolm::ops {

namespace {
// Authentication and channels are nested in the merged action, which is read from a held
// copy: their tag and enumerations may be positions there.
template <class T>
codec::ReadResult<T> read_held(codec::Value value) {
  codec::ValueSource src(value, /*held=*/true);
  return codec::read<T>(src);
}
}  // namespace

codec::ReadResult<OperatorSpec> read_operator_spec(codec::Value value) {
  return codec::decode_value<OperatorSpec>(std::move(value));
}

codec::ReadResult<OperatorAction> read_operator_action(codec::Object remaining) {
  codec::Value held(std::move(remaining));
  codec::ValueSource src(held, /*held=*/true);
  return codec::read<OperatorAction>(src);
}

codec::ReadResult<HttpAuth> read_http_auth(codec::Value value) {
  return read_held<HttpAuth>(std::move(value));
}

codec::ReadResult<NotifyChannel> read_notify_channel(codec::Value value) {
  return read_held<NotifyChannel>(std::move(value));
}

}  // namespace tolm::ops

namespace tolm::codec {

ReadResult<ops::OperatorSpec> Codec<ops::OperatorSpec>::read(Source& src) {
  ops::OperatorSpec out;
  bool description_seen = false;
  bool budget_seen = false;
  TOLM_ASSIGN_OR_RETURN(out.action, ops::detail::read_merged<ops::OperatorAction>(
      src, "struct OperatorSpec", [&](std::string_view key) -> ReadResult<bool> {
        if (key == "description") {
          TOLM_TRY(ops::detail::read_own_field(src, key, description_seen, out.description));
          return true;
        }
        if (key == "budget") {
          TOLM_TRY(ops::detail::read_own_field(src, key, budget_seen, out.budget));
          return true;
        }
        return false;
      }));
  return out;
}

void Codec<ops::OperatorSpec>::write(Sink& sink, const ops::OperatorSpec& spec) {
  sink.begin_object();
  if (spec.description) {
    sink.key("description");
    sink.string(*spec.description);
  }
  ops::detail::write_merged(sink, spec.action);
  if (spec.budget) {
    sink.key("budget");
    Codec<ops::OperatorBudget>::write(sink, *spec.budget);
  }
  sink.end_object();
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(ops::BearerAuth)
TOLM_DEFINE_CODEC(ops::BasicAuth)
TOLM_DEFINE_CODEC(ops::HeaderAuth)
TOLM_DEFINE_CODEC(ops::HttpAuth)
TOLM_DEFINE_CODEC(ops::PagerDutyChannel)
TOLM_DEFINE_CODEC(ops::SlackChannel)
TOLM_DEFINE_CODEC(ops::NotifyChannel)
TOLM_DEFINE_CODEC(ops::NotifyAction)
TOLM_DEFINE_CODEC(ops::HttpAction)
TOLM_DEFINE_CODEC(ops::OperatorAction)
TOLM_DEFINE_CODEC(ops::OperatorBudget)

}  // namespace tolm::codec
