#include "tolm/ops/trigger_spec.h"

#include "tolm/codec/try.h"
#include "ops/merged_union.h"
#include "tolm/codec/define.h"

namespace tolm::ops {

codec::ReadResult<TriggerSpec> read_trigger_spec(codec::Value value) {
  return codec::decode_value<TriggerSpec>(std::move(value));
}

codec::ReadResult<TriggerKind> read_trigger_activation(codec::Object remaining) {
  codec::Value held(std::move(remaining));
  codec::ValueSource src(held, /*held=*/true);
  return codec::read<TriggerKind>(src);
}

}  // namespace tolm::ops

namespace tolm::codec {

ReadResult<ops::TriggerSpec> Codec<ops::TriggerSpec>::read(Source& src) {
  ops::TriggerSpec out;
  bool description_seen = false;
  TOLM_ASSIGN_OR_RETURN(out.trigger, ops::detail::read_merged<ops::TriggerKind>(
      src, "struct TriggerSpec", [&](std::string_view key) -> ReadResult<bool> {
        if (key != "description") return false;
        TOLM_TRY(ops::detail::read_own_field(src, key, description_seen, out.description));
        return true;
      }));
  return out;
}

void Codec<ops::TriggerSpec>::write(Sink& sink, const ops::TriggerSpec& spec) {
  sink.begin_object();
  if (spec.description) {
    sink.key("description");
    sink.string(*spec.description);
  }
  ops::detail::write_merged(sink, spec.trigger);
  sink.end_object();
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(ops::ScheduleTrigger)
TOLM_DEFINE_CODEC(ops::ObservationsReadyTrigger)
TOLM_DEFINE_CODEC(ops::TriggerKind)

}  // namespace tolm::codec
