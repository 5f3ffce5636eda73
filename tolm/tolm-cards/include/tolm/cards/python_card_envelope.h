// The registration view of a card envelope that a Python card object (DataCard,
// ModelCard, PromptCard) writes when it is registered, and the check that the envelope
// is of the current format and of the object's own kind before anything is sent.
//
//   auto envelope = read_python_card_envelope(text);      // reading errors are positioned
//   if (!envelope) return card_error_from_json_error(envelope.error());
//   if (auto ok = check_envelope_matches_holder(*envelope, spec::CardKind::Data); !ok)
//     return std::unexpected(ok.error());                   // nothing is submitted
//
// Reading: the text is one JSON object (whitespace around it allowed). apiVersion
// (string), kind (an exact card kind name, else "unknown card kind: <text>"), metadata
// (the card metadata with its own rules) and spec (any JSON value, null included, kept
// as read) are all required; the first missing one in that order is reported, a
// repeated one is refused, and every other member (status, relationships, ...) is
// skipped uninterpreted. Nesting is bounded like every JSON read.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "tolm/card/envelope.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/value.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_kind.h"

namespace tolm::cards {

struct PythonCardEnvelope {
  std::string api_version;
  spec::CardKind kind = spec::CardKind::Data;
  card::Metadata metadata;
  codec::Value spec;
  friend bool operator==(const PythonCardEnvelope&, const PythonCardEnvelope&) = default;
};

// Reads the envelope text written by the Python card object.
codec::ReadResult<PythonCardEnvelope> read_python_card_envelope(std::string_view text);

// "TOLM_REGISTRY_400_INVALID_CARD_SPEC", "card envelope kind or apiVersion does not match
// the native holder", empty details.
error::TolmError envelope_holder_mismatch_error();

// Succeeds when apiVersion is exactly "tolm/v1" (byte for byte, nothing trimmed) and the
// kind is the holder's; otherwise the one mismatch error, whichever comparison failed.
std::expected<void, error::TolmError> check_envelope_matches_holder(const PythonCardEnvelope& envelope,
                                                                    spec::CardKind holder_kind);

}  // namespace tolm::cards

namespace tolm::codec {

template <>
struct Record<cards::PythonCardEnvelope> {
  static constexpr std::string_view name = "PythonCardEnvelope";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(field("apiVersion", &cards::PythonCardEnvelope::api_version),
                                                 field("kind", &cards::PythonCardEnvelope::kind),
                                                 field("metadata", &cards::PythonCardEnvelope::metadata),
                                                 field("spec", &cards::PythonCardEnvelope::spec));
};
TOLM_DECLARE_CODEC(cards::PythonCardEnvelope);

}  // namespace tolm::codec
