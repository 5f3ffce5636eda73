#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tolm/verify/task_plan.h"

namespace tolm::verify {
namespace verify_task_plan_test {

// A task map from (id, depends_on) pairs.
EvalTaskMap tasks(std::initializer_list<std::pair<const char*, std::vector<const char*>>> spec) {
  EvalTaskMap out;
  for (const auto& [id, deps] : spec) {
    AssertionTask t;
    t.id = TaskId{id};
    for (const char* d : deps) t.depends_on.push_back(TaskId{d});
    out.insert_or_assign(id, EvalTask(std::move(t)));
  }
  return out;
}

std::vector<std::vector<std::string>> levels_of(const TaskPlan& plan) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t i = 0; i < plan.levels.size(); ++i) {
    EXPECT_EQ(plan.levels[i].index, i);
    out.emplace_back();
    for (const TaskId& id : plan.levels[i].tasks) out.back().push_back(id.text);
  }
  return out;
}

std::string error_text(const EvalTaskMap& m) {
  auto plan = build_task_plan(m);
  EXPECT_FALSE(plan);
  return plan ? "" : plan.error().to_string();
}

TEST(TaskPlan, Levels) {
  auto empty = build_task_plan({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->levels.empty());
  EXPECT_EQ(empty->task_count, 0u);

  auto plan = build_task_plan(tasks({{"b", {"a"}}, {"a", {}}, {"c", {"a"}}, {"d", {"b", "c"}}}));
  ASSERT_TRUE(plan);
  EXPECT_EQ(levels_of(*plan), (std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}, {"d"}}));
  EXPECT_EQ(plan->task_count, 4u);
  std::vector<TaskId> flat = plan->flatten();
  ASSERT_EQ(flat.size(), 4u);
  EXPECT_EQ(flat[3].text, "d");

  auto independent = build_task_plan(tasks({{"z", {}}, {"a", {}}, {"m", {}}}));
  ASSERT_TRUE(independent);
  EXPECT_EQ(levels_of(*independent), (std::vector<std::vector<std::string>>{{"a", "m", "z"}}));

  auto twice = build_task_plan(tasks({{"x", {"y", "y"}}, {"y", {}}}));
  ASSERT_TRUE(twice);
  EXPECT_EQ(levels_of(*twice), (std::vector<std::vector<std::string>>{{"y"}, {"x"}}));

  auto bytes = build_task_plan(tasks({{"ab", {}}, {"a", {}}, {"B", {}}}));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(levels_of(*bytes), (std::vector<std::vector<std::string>>{{"B", "a", "ab"}}));
}

TEST(TaskPlan, Failures) {
  EXPECT_EQ(error_text(tasks({{"a", {"a"}}})), "task TaskId(\"a\") depends on itself");
  EXPECT_EQ(error_text(tasks({{"a", {"q"}}})),
            "task TaskId(\"a\") depends on missing task TaskId(\"q\")");
  EXPECT_EQ(error_text(tasks({{"a", {"x"}}, {"b", {"b"}}})),
            "task TaskId(\"a\") depends on missing task TaskId(\"x\")");
  EXPECT_EQ(error_text(tasks({{"a", {"b"}}, {"b", {"a"}}})),
            "dag has a cycle: [TaskId(\"a\"), TaskId(\"b\"), TaskId(\"a\")]");
  // The worked example, with a task behind the cycle that is not part of the path.
  EXPECT_EQ(error_text(tasks({{"a", {"c"}}, {"b", {"a"}}, {"c", {"b"}}, {"d", {}}, {"e", {"a"}}})),
            "dag has a cycle: [TaskId(\"a\"), TaskId(\"b\"), TaskId(\"c\"), TaskId(\"a\")]");
  // The smaller of two cycles; of two equal ones, the one holding the smaller id.
  EXPECT_EQ(error_text(tasks({{"a", {"c"}}, {"b", {"a"}}, {"c", {"b"}}, {"p", {"q"}}, {"q", {"p"}}})),
            "dag has a cycle: [TaskId(\"p\"), TaskId(\"q\"), TaskId(\"p\")]");
  EXPECT_EQ(error_text(tasks({{"x", {"y"}}, {"y", {"x"}}, {"c", {"d"}}, {"d", {"c"}}})),
            "dag has a cycle: [TaskId(\"c\"), TaskId(\"d\"), TaskId(\"c\")]");
  // A shortest closed path through the smallest id, in run order.
  EXPECT_EQ(error_text(tasks({{"a", {"c", "b"}}, {"b", {"a"}}, {"c", {"b"}}})),
            "dag has a cycle: [TaskId(\"a\"), TaskId(\"b\"), TaskId(\"a\")]");

  auto missing = build_task_plan(tasks({{"a", {"q"}}}));
  ASSERT_FALSE(missing);
  const auto* m = std::get_if<TaskPlanError::MissingDependency>(&missing.error().error);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->task.text, "a");
  EXPECT_EQ(m->dependency.text, "q");
}

}  // namespace verify_task_plan_test
}  // namespace tolm::verify
