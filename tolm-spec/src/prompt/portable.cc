// The codecs of the records of portable.h.
#include "tolm/prompt/portable.h"

#include "tolm/codec/define.h"

namespace tolm::codec {

TOLM_DEFINE_CODEC(prompt::UrlSource)
TOLM_DEFINE_CODEC(prompt::Base64Source)
TOLM_DEFINE_CODEC(prompt::FileSource)
TOLM_DEFINE_CODEC(prompt::MediaSource)
TOLM_DEFINE_CODEC(prompt::BlockSource)
TOLM_DEFINE_CODEC(prompt::TextBlock)
TOLM_DEFINE_CODEC(prompt::ImageBlock)
TOLM_DEFINE_CODEC(prompt::DocumentBlock)
TOLM_DEFINE_CODEC(prompt::ContentBlock)
TOLM_DEFINE_CODEC(prompt::PortableContent)
TOLM_DEFINE_CODEC(prompt::PortableMessage)

}  // namespace tolm::codec
