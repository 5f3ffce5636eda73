// Where verification bindings stand in a card spec, and the checks of each place.
//
// verified_by lists stand at binding locations: a standalone Agent's own list, a Service's
// own list and each Service component occurrence's list attach verifiers to cards (valid
// locations); the lists inside a Verifier's implementation (those of an inline judge
// agent) do not (not valid locations):
//   spec.verified_by
//   spec.components[0].verified_by
//   spec.implementation.spec.tasks[a-judge].LlmJudge.judge_ref.verified_by   (not valid)
//
// check_verification_bindings checks one location and returns every fault it finds:
// references of the wrong kind (verifier: Verifier, runs_on: Trigger, on_failure:
// Operator), a verifier bound twice at the location, and an operator repeated within one
// binding (by identity for references, field by field for inline operators). Path
// references carry no kind and are not checked.
//
// collect_binding_site_errors turns all locations of a spec into the loader's problems: a
// non-empty list at a place that is not a binding location is one error of its own; every
// valid location goes through check_verification_bindings.
//
// Pure functions; the locations borrow their lists from the spec, which must outlive them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tolm/agent/agent_spec.h"
#include "tolm/error/tolm_error.h"
#include "tolm/service/service_spec.h"
#include "tolm/verify/binding.h"
#include "tolm/verify/verifier_spec.h"

namespace tolm::verify {

struct BindingLocation {
  std::string path;
  std::span<const VerificationBinding> bindings;
  bool valid_location = false;
};

// The locations of one spec, in order; an entry for every list that exists, empty or not.
// Kinds without bindings have none (the card spec union dispatches to these by kind).
std::vector<BindingLocation> verification_binding_locations(const agent::AgentSpec& spec);
std::vector<BindingLocation> verification_binding_locations(const service::ServiceSpec& spec);
std::vector<BindingLocation> verification_binding_locations(const VerifierSpec& spec);

// The faults of one location, in the order found; empty when all is in order.
std::vector<error::TolmError> check_verification_bindings(std::string_view location_path,
                                                          std::span<const VerificationBinding> bindings);

// The errors of all locations of a spec, in location order.
std::vector<error::TolmError> collect_binding_site_errors(std::vector<BindingLocation> sites);

}  // namespace tolm::verify
