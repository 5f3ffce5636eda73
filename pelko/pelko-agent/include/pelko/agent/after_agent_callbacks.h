// The after-agent callback chain: when an agent run ends with the model's final answer,
// each after-agent callback in turn may keep the run, replace it, or fail; a callback
// that panics (lets an exception escape) never crosses the chain.
//
//   auto result = run_after_agent_callbacks<AgentRun, CallbackContext, CallbackPanic>(
//       agent.after_agent_callbacks(), context, std::move(run));
//   // AfterAgentCompleted{run} | AfterAgentFailed{error, run} | AfterAgentPanicked{panic}
//
// The chain is generic over the agent runtime's run record (`Run`), its callback
// context (`Context`) and its callback-panic error (`Panic`, built from the phase text
// "after_agent" and the panic's message). Callbacks are called one after another on the
// calling thread, in the order they were added; the chain neither copies nor consumes
// them.
#pragma once

#include <concepts>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tolm/error/tolm_error.h"

namespace pelko::agent {

// The phase name of the after-agent callbacks.
inline constexpr std::string_view kAfterAgentPhase = "after_agent";
// The message of a panic whose payload is not text.
inline constexpr std::string_view kNonStringPanicPayload = "<non-string panic payload>";

// The message of a caught panic: the text of a thrown C string, std::string or
// std::string_view, or the what() text of a thrown std::exception; for any other
// payload "<non-string panic payload>". The payload is released by the caller dropping
// the pointer.
std::string panic_payload_text(const std::exception_ptr& payload);

// Outcomes of one callback call.
struct AfterAgentKeep {};
template <class Run>
struct AfterAgentReplace {
  Run run;  // takes the place of the current run
};
struct AfterAgentFail {
  tolm::error::TolmError error;
};
template <class Run>
using AfterAgentOutcome = std::variant<AfterAgentKeep, AfterAgentReplace<Run>, AfterAgentFail>;

// One after-agent callback, held by shared ownership and callable any number of times.
template <class Run, class Context>
class AfterAgentCallback {
 public:
  virtual ~AfterAgentCallback() = default;
  virtual AfterAgentOutcome<Run> call(const Context& context, const Run& run) = 0;
};

template <class Run, class Context>
using AfterAgentCallbacks = std::vector<std::shared_ptr<AfterAgentCallback<Run, Context>>>;

// A callback from any callable taking (const Context&, const Run&) and returning an
// AfterAgentOutcome<Run>.
template <class Run, class Context, class F>
std::shared_ptr<AfterAgentCallback<Run, Context>> make_after_agent_callback(F fn) {
  struct Adapter final : AfterAgentCallback<Run, Context> {
    explicit Adapter(F f) : fn(std::move(f)) {}
    AfterAgentOutcome<Run> call(const Context& context, const Run& run) override { return fn(context, run); }
    F fn;
  };
  return std::make_shared<Adapter>(std::move(fn));
}

// Results of the whole chain.
template <class Run>
struct AfterAgentCompleted {
  Run run;  // the final run
};
template <class Run>
struct AfterAgentFailed {
  tolm::error::TolmError error;  // the failing callback's error
  Run run;                 // the run as it stood when that callback was called
};
template <class Panic>
struct AfterAgentPanicked {
  Panic panic;  // phase "after_agent" and the panic's message; the run is gone
};
template <class Run, class Panic>
using AfterAgentResult = std::variant<AfterAgentCompleted<Run>, AfterAgentFailed<Run>, AfterAgentPanicked<Panic>>;

// Runs the callbacks over `run` (taken over): Keep goes on, Replace makes the carried
// run the current one for the callbacks after it, Fail stops with the error and the
// current run, a panic stops with Panic("after_agent", message) and drops the run. The
// remaining callbacks are not called after a failure or a panic.
template <class Run, class Context, class Panic>
  requires std::constructible_from<Panic, std::string, std::string>
AfterAgentResult<Run, Panic> run_after_agent_callbacks(const AfterAgentCallbacks<Run, Context>& callbacks,
                                                       const Context& context, Run run) {
  for (const auto& callback : callbacks) {
    std::variant<std::monostate, AfterAgentOutcome<Run>> outcome;
    std::exception_ptr panic;
    try {
      outcome = callback->call(context, run);
    } catch (...) {
      panic = std::current_exception();
    }
    if (panic) {
      std::string message = panic_payload_text(panic);
      panic = nullptr;
      return AfterAgentPanicked<Panic>{Panic(std::string(kAfterAgentPhase), std::move(message))};
    }
    auto& result = std::get<AfterAgentOutcome<Run>>(outcome);
    if (auto* replace = std::get_if<AfterAgentReplace<Run>>(&result)) {
      run = std::move(replace->run);
    } else if (auto* fail = std::get_if<AfterAgentFail>(&result)) {
      return AfterAgentFailed<Run>{std::move(fail->error), std::move(run)};
    }
  }
  return AfterAgentCompleted<Run>{std::move(run)};
}

}  // namespace pelko::agent
