// VerificationBinding: one binding of a Verifier card to the card that holds it (an
// Agent, a Service, a Service component occurrence), with the trigger it runs on and the
// operators to call when verification fails.
//
//   {"verifier": {"kind": "Verifier", "name": "toxicity", "version": "1.0.0"},
//    "runs_on": {"kind": "observations_ready"},
//    "on_failure": [{"sibling": {"kind": "Operator", "name": "page-oncall", ...}}]}
//
// Also read from the sequence [verifier, runs_on, on_failure] (the last two may be left
// off). Unknown keys are refused. "runs_on" null is absent; "on_failure" absent is the
// empty list, null refused. The reader checks no kinds of referenced cards: that is
// check_verification_bindings (binding_checks.h). Written: "verifier", then "runs_on"
// when present and "on_failure" when not empty.
#pragma once

#include <optional>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/inlineable_ref.h"
#include "tolm/ops/operator_spec.h"
#include "tolm/ops/trigger_spec.h"

namespace tolm::verify {

struct VerificationBinding {
  spec::Ref verifier;
  std::optional<spec::InlineableRef<ops::TriggerSpec>> runs_on;
  std::vector<spec::InlineableRef<ops::OperatorSpec>> on_failure;
  friend bool operator==(const VerificationBinding&, const VerificationBinding&) = default;
};

}  // namespace tolm::verify

namespace tolm::codec {

template <>
struct Record<verify::VerificationBinding> {
  static constexpr std::string_view name = "VerificationBinding";
  static constexpr auto fields = std::make_tuple(
      field("verifier", &verify::VerificationBinding::verifier),
      field("runs_on", &verify::VerificationBinding::runs_on).skip_if_none(),
      field("on_failure", &verify::VerificationBinding::on_failure).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(verify::VerificationBinding);

TOLM_DECLARE_CODEC(spec::InlineableRef<ops::TriggerSpec>);
TOLM_DECLARE_CODEC(spec::InlineableRef<ops::OperatorSpec>);

}  // namespace tolm::codec
