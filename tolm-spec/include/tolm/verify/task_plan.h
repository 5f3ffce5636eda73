// The task plan of an evaluation: its tasks grouped into levels by their dependencies.
//
// Level 0 holds the tasks without dependencies; every other task stands one level above
// the highest level among its dependencies; each level is sorted by the bytes of the ids.
// A map whose dependencies cannot be ordered is refused with a TaskPlanError:
//   task TaskId("a") depends on itself
//   task TaskId("a") depends on missing task TaskId("q")
//   dag has a cycle: [TaskId("a"), TaskId("b"), TaskId("a")]
// For a cycle the path is one shortest closed path through the smallest cyclic group of
// tasks, chosen by fixed rules, so a spec always yields the same text.
//
// Executors flatten the plan (level 0 first) into their run order. Pure functions.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "tolm/verify/eval_spec.h"
#include "tolm/verify/task_id.h"

namespace tolm::verify {

struct PlanLevel {
  std::uint32_t index = 0;
  std::vector<TaskId> tasks;  // ascending by id bytes
  friend bool operator==(const PlanLevel&, const PlanLevel&) = default;
};

struct TaskPlan {
  std::vector<PlanLevel> levels;  // no level is empty
  std::uint64_t task_count = 0;
  friend bool operator==(const TaskPlan&, const TaskPlan&) = default;

  // The ids of all levels in order: the run order of the executors.
  std::vector<TaskId> flatten() const;
};

struct TaskPlanError {
  struct Cycle {
    std::vector<TaskId> path;  // closed: starts and ends with the same task
    friend bool operator==(const Cycle&, const Cycle&) = default;
  };
  struct MissingDependency {
    TaskId task;
    TaskId dependency;
    friend bool operator==(const MissingDependency&, const MissingDependency&) = default;
  };
  struct SelfDependency {
    TaskId task;
    friend bool operator==(const SelfDependency&, const SelfDependency&) = default;
  };
  std::variant<Cycle, MissingDependency, SelfDependency> error;

  // The display text.
  std::string to_string() const;
  friend bool operator==(const TaskPlanError&, const TaskPlanError&) = default;
};

std::expected<TaskPlan, TaskPlanError> build_task_plan(const EvalTaskMap& tasks);

}  // namespace tolm::verify
