// The codecs of the records of source_auth.h.
#include "tolm/source/source_auth.h"

#include "tolm/codec/define.h"

namespace tolm::codec {

TOLM_DEFINE_CODEC(source::EnvAuth)
TOLM_DEFINE_CODEC(source::BasicAuth)
TOLM_DEFINE_CODEC(source::MultiEnvAuth)
TOLM_DEFINE_CODEC(source::SecretStoreAuth)
TOLM_DEFINE_CODEC(source::SourceAuth)

}  // namespace tolm::codec
