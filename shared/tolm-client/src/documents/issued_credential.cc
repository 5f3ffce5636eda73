#include "tolm/client/documents/issued_credential.h"

#include "tolm/codec/define.h"

namespace tolm::client {

codec::ReadResult<IssuedCredential> read_issued_credential(std::string_view body) {
  return codec::decode_json<IssuedCredential>(body);
}

}  // namespace tolm::client

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::IssuedCredential)

}  // namespace tolm::codec
