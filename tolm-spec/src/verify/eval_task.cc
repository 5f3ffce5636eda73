#include "tolm/verify/eval_task.h"

#include "tolm/codec/define.h"

namespace tolm::verify {

const TaskId& EvalTask::id() const {
  return std::visit([](const auto& t) -> const TaskId& { return t.id; }, *this);
}

const std::vector<TaskId>& EvalTask::depends_on() const {
  return std::visit([](const auto& t) -> const std::vector<TaskId>& { return t.depends_on; },
                    *this);
}

const EvalCondition* EvalTask::condition() const {
  return std::visit(
      [](const auto& t) -> const EvalCondition* { return t.condition ? &**t.condition : nullptr; },
      *this);
}

const ComparisonOperator& EvalTask::op() const {
  return std::visit([](const auto& t) -> const ComparisonOperator& { return t.op; }, *this);
}

}  // namespace tolm::verify

namespace tolm::codec {

TOLM_DEFINE_CODEC(verify::EvalCondition)
TOLM_DEFINE_CODEC(verify::AssertionTask)
TOLM_DEFINE_CODEC(verify::LlmJudgeTask)
TOLM_DEFINE_CODEC(verify::TraceAssertionTask)
TOLM_DEFINE_CODEC(verify::AgentAssertionTask)
TOLM_DEFINE_CODEC(verify::EvalTask)

}  // namespace tolm::codec
