// Card specs: the first byte picks the kind, the rest is the spec as JSON text.
#include <cstdint>
#include <string_view>

#include "tolm/cardspec/card_spec.h"
#include "tolm/codec/source.h"
#include "tolm/spec/card_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto kind = static_cast<tolm::spec::CardKind>(data[0] % tolm::spec::kCardKindCount);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto value = tolm::codec::parse_json(text);
  if (!value) return 0;
  (void)tolm::cardspec::read_card_spec(kind, std::move(*value));
  return 0;
}
