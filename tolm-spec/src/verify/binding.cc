// The codecs of the records of binding.h.
#include "tolm/verify/binding.h"

#include "tolm/codec/define.h"

namespace tolm::codec {

TOLM_DEFINE_CODEC(verify::VerificationBinding)
TOLM_DEFINE_CODEC(spec::InlineableRef<ops::TriggerSpec>)
TOLM_DEFINE_CODEC(spec::InlineableRef<ops::OperatorSpec>)

}  // namespace tolm::codec
