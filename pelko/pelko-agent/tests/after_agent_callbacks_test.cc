#include "pelko/agent/after_agent_callbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelko::agent {
namespace {

// Stand-ins for the agent runtime's run record, callback context and panic error.
struct AgentRun {
  std::string output;
  int generation = 0;
  friend bool operator==(const AgentRun&, const AgentRun&) = default;
};
struct Context {
  std::string agent_id;
};
struct Panic {
  Panic(std::string p, std::string m) : phase(std::move(p)), message(std::move(m)) {}
  std::string phase;
  std::string message;
  std::string text() const { return "callback '" + phase + "' panicked: " + message; }
};

using Callbacks = AfterAgentCallbacks<AgentRun, Context>;
using Result = AfterAgentResult<AgentRun, Panic>;

struct Recorder {
  std::vector<std::string> calls;
  // A callback that records what it saw and answers with `outcome`.
  std::shared_ptr<AfterAgentCallback<AgentRun, Context>> make(std::string name, AfterAgentOutcome<AgentRun> outcome) {
    return make_after_agent_callback<AgentRun, Context>(
        [this, name, outcome](const Context& context, const AgentRun& run) -> AfterAgentOutcome<AgentRun> {
          EXPECT_EQ(context.agent_id, "agent-1");
          calls.push_back(name + ":" + run.output);
          return outcome;
        });
  }
};

Result run_chain(const Callbacks& callbacks, AgentRun run = AgentRun{"final", 0}) {
  return run_after_agent_callbacks<AgentRun, Context, Panic>(callbacks, Context{"agent-1"}, std::move(run));
}

const tolm::error::TolmError kCallbackError =
    tolm::error::TolmError::make(tolm::error::ErrorKind::AgentCallbackReturnType, "callback returned a str");

TEST(AfterAgentCallbacks, NoCallbacksGiveTheRunBack) {
  auto r = run_chain({});
  ASSERT_TRUE(std::holds_alternative<AfterAgentCompleted<AgentRun>>(r));
  EXPECT_EQ(std::get<AfterAgentCompleted<AgentRun>>(r).run, (AgentRun{"final", 0}));
}

TEST(AfterAgentCallbacks, ReplacementsAreSeenByLaterCallbacksInOrder) {
  Recorder rec;
  auto a = rec.make("A", AfterAgentReplace<AgentRun>{AgentRun{"from-a", 1}});
  auto b = rec.make("B", AfterAgentKeep{});

  auto ab = run_chain({a, b});
  ASSERT_TRUE(std::holds_alternative<AfterAgentCompleted<AgentRun>>(ab));
  EXPECT_EQ(std::get<AfterAgentCompleted<AgentRun>>(ab).run, (AgentRun{"from-a", 1}));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A:final", "B:from-a"}));

  rec.calls.clear();
  auto ba = run_chain({b, a});
  ASSERT_TRUE(std::holds_alternative<AfterAgentCompleted<AgentRun>>(ba));
  EXPECT_EQ(std::get<AfterAgentCompleted<AgentRun>>(ba).run, (AgentRun{"from-a", 1}));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"B:final", "A:final"}));
}

TEST(AfterAgentCallbacks, FailureStopsWithTheRunAsItStood) {
  Recorder rec;
  Callbacks callbacks = {rec.make("A", AfterAgentReplace<AgentRun>{AgentRun{"from-a", 1}}),
                         rec.make("B", AfterAgentFail{kCallbackError}), rec.make("C", AfterAgentKeep{})};
  auto r = run_chain(callbacks);
  ASSERT_TRUE(std::holds_alternative<AfterAgentFailed<AgentRun>>(r));
  const auto& failed = std::get<AfterAgentFailed<AgentRun>>(r);
  EXPECT_EQ(failed.error, kCallbackError);
  EXPECT_EQ(failed.run, (AgentRun{"from-a", 1}));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A:final", "B:from-a"}));
}

TEST(AfterAgentCallbacks, PanicsBecomeTheCallbackPanicError) {
  struct Case {
    std::function<void()> raise;
    std::string message;
  };
  const Case cases[] = {
      {[] { throw "static text"; }, "static text"},
      {[] { throw std::string("owned text"); }, "owned text"},
      {[] { throw std::runtime_error("runtime text"); }, "runtime text"},
      {[] { throw 42; }, "<non-string panic payload>"},
      {[] { throw Context{"x"}; }, "<non-string panic payload>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Recorder rec;
    auto panicking = make_after_agent_callback<AgentRun, Context>(
        [&](const Context&, const AgentRun&) -> AfterAgentOutcome<AgentRun> {
          c.raise();
          return AfterAgentKeep{};
        });
    auto r = run_chain({rec.make("A", AfterAgentReplace<AgentRun>{AgentRun{"from-a", 1}}), panicking,
                        rec.make("C", AfterAgentKeep{})});
    ASSERT_TRUE(std::holds_alternative<AfterAgentPanicked<Panic>>(r));
    const auto& panic = std::get<AfterAgentPanicked<Panic>>(r).panic;
    EXPECT_EQ(panic.phase, "after_agent");
    EXPECT_EQ(panic.message, c.message);
    EXPECT_EQ(panic.text(), "callback 'after_agent' panicked: " + c.message);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"A:final"}));
  }
}

TEST(AfterAgentCallbacks, CallbacksAreNeitherCopiedNorConsumed) {
  int calls = 0;
  auto counting = make_after_agent_callback<AgentRun, Context>([&](const Context&, const AgentRun&) -> AfterAgentOutcome<AgentRun> {
    ++calls;
    return AfterAgentKeep{};
  });
  Callbacks callbacks = {counting, counting};
  run_chain(callbacks);
  run_chain(callbacks);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(counting.use_count(), 3);
}

}  // namespace
}  // namespace pelko::agent
