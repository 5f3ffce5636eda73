// The codecs of the records of api_answers.h.
#include "tolm/client/documents/api_answers.h"

#include "tolm/codec/define.h"

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::GetCardResponse)
TOLM_DEFINE_CODEC(client::CredentialMetadata)
TOLM_DEFINE_CODEC(client::CredentialListResponse)

}  // namespace tolm::codec
