#include "tolm/verify/task_plan.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string_view>

namespace tolm::verify {

std::vector<TaskId> TaskPlan::flatten() const {
  std::vector<TaskId> out;
  for (const PlanLevel& level : levels) out.insert(out.end(), level.tasks.begin(), level.tasks.end());
  return out;
}

std::string TaskPlanError::to_string() const {
  struct Text {
    std::string operator()(const Cycle& c) const { return "dag has a cycle: " + task_id_list_debug(c.path); }
    std::string operator()(const MissingDependency& m) const {
      return "task " + task_id_debug(m.task.text) + " depends on missing task " +
             task_id_debug(m.dependency.text);
    }
    std::string operator()(const SelfDependency& s) const {
      return "task " + task_id_debug(s.task.text) + " depends on itself";
    }
  };
  return std::visit(Text{}, error);
}

namespace {

// Task ids are the keys of the input map; the tables refer to them by position in key
// order (the map's own order), so nothing is copied until a result is built.
struct Graph {
  std::vector<std::string_view> ids;               // ascending
  std::vector<std::uint32_t> in_degree;            // per task
  std::vector<std::vector<std::size_t>> dependents;  // per task, ascending
};

TaskId id_at(const Graph& g, std::size_t i) { return TaskId{std::string(g.ids[i])}; }

// Tarjan's strongly connected components, iterative (no recursion on the task count).
std::vector<std::vector<std::size_t>> strong_components(
    const std::vector<std::vector<std::size_t>>& adj) {
  const std::size_t n = adj.size();
  constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
  std::vector<std::size_t> index(n, kUnset), low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<std::size_t> stack;
  std::vector<std::vector<std::size_t>> out;
  std::size_t next = 0;
  struct Frame {
    std::size_t node;
    std::size_t edge;
  };
  for (std::size_t root = 0; root < n; ++root) {
    if (index[root] != kUnset) continue;
    std::vector<Frame> frames{{root, 0}};
    index[root] = low[root] = next++;
    stack.push_back(root);
    on_stack[root] = true;
    while (!frames.empty()) {
      Frame& f = frames.back();
      if (f.edge < adj[f.node].size()) {
        std::size_t w = adj[f.node][f.edge++];
        if (index[w] == kUnset) {
          index[w] = low[w] = next++;
          stack.push_back(w);
          on_stack[w] = true;
          frames.push_back({w, 0});
        } else if (on_stack[w]) {
          low[f.node] = std::min(low[f.node], index[w]);
        }
        continue;
      }
      std::size_t v = f.node;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[v]);
      if (low[v] == index[v]) {
        std::vector<std::size_t> component;
        std::size_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          component.push_back(w);
        } while (w != v);
        out.push_back(std::move(component));
      }
    }
  }
  return out;
}

TaskPlanError isolate_cycle(const Graph& g) {
  const std::size_t n = g.ids.size();
  // Nodes: unplaced tasks (in-degree still above 0); edge X -> Y when Y depends on X.
  std::vector<std::size_t> local(n, static_cast<std::size_t>(-1));
  std::vector<std::size_t> nodes;
  for (std::size_t i = 0; i < n; ++i) {
    if (g.in_degree[i] > 0) {
      local[i] = nodes.size();
      nodes.push_back(i);
    }
  }
  std::vector<std::vector<std::size_t>> adj(nodes.size());
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    for (std::size_t d : g.dependents[nodes[k]]) {
      if (local[d] == static_cast<std::size_t>(-1)) continue;
      if (adj[k].empty() || adj[k].back() != local[d]) adj[k].push_back(local[d]);
    }
  }
  const std::vector<std::vector<std::size_t>> components = strong_components(adj);
  const std::vector<std::size_t>* chosen = nullptr;
  std::size_t chosen_min = 0;
  for (const auto& c : components) {
    bool kept = c.size() > 1 ||
                std::find(adj[c.front()].begin(), adj[c.front()].end(), c.front()) !=
                    adj[c.front()].end();
    if (!kept) continue;
    // Positions are in ascending id order, so the smallest position is the smallest id.
    std::size_t min_task = nodes[*std::min_element(c.begin(), c.end())];
    if (!chosen || c.size() < chosen->size() ||
        (c.size() == chosen->size() && min_task < chosen_min)) {
      chosen = &c;
      chosen_min = min_task;
    }
  }
  if (!chosen) return TaskPlanError{TaskPlanError::Cycle{}};
  std::vector<bool> in_component(n, false);
  for (std::size_t k : *chosen) in_component[nodes[k]] = true;
  const std::size_t start = chosen_min;
  std::map<std::size_t, std::size_t> predecessor{{start, start}};
  std::deque<std::size_t> queue{start};
  while (!queue.empty()) {
    std::size_t x = queue.front();
    queue.pop_front();
    for (std::size_t d : g.dependents[x]) {
      if (!in_component[d]) continue;
      if (d == start) {
        std::vector<TaskId> back;  // x back to the task after start
        for (std::size_t t = x; t != start; t = predecessor[t]) back.push_back(id_at(g, t));
        TaskPlanError::Cycle cycle;
        cycle.path.push_back(id_at(g, start));
        cycle.path.insert(cycle.path.end(), back.rbegin(), back.rend());
        cycle.path.push_back(id_at(g, start));
        return TaskPlanError{std::move(cycle)};
      }
      if (predecessor.contains(d)) continue;
      predecessor[d] = x;
      queue.push_back(d);
    }
  }
  return TaskPlanError{TaskPlanError::Cycle{{id_at(g, start), id_at(g, start)}}};
}

}  // namespace

std::expected<TaskPlan, TaskPlanError> build_task_plan(const EvalTaskMap& tasks) {
  Graph g;
  g.ids.reserve(tasks.size());
  for (const auto& entry : tasks) g.ids.push_back(entry.first);
  const std::size_t n = g.ids.size();
  g.in_degree.assign(n, 0);
  g.dependents.assign(n, {});
  auto position = [&](std::string_view id) -> std::optional<std::size_t> {
    auto it = std::lower_bound(g.ids.begin(), g.ids.end(), id);
    if (it == g.ids.end() || *it != id) return std::nullopt;
    return static_cast<std::size_t>(it - g.ids.begin());
  };

  // Phase 1: edges, the first offending entry in (task id, list position) order decides.
  std::size_t t = 0;
  for (const auto& [key, task] : tasks) {
    for (const TaskId& dep : task.depends_on()) {
      if (dep.text == key) return std::unexpected(TaskPlanError{TaskPlanError::SelfDependency{TaskId{key}}});
      auto d = position(dep.text);
      if (!d) {
        return std::unexpected(
            TaskPlanError{TaskPlanError::MissingDependency{TaskId{key}, dep}});
      }
      g.dependents[*d].push_back(t);
      ++g.in_degree[t];
    }
    ++t;
  }

  // Phase 2: levels.
  TaskPlan plan;
  plan.task_count = n;
  if (n == 0) return plan;
  std::vector<std::uint32_t> remaining = g.in_degree;
  std::vector<std::size_t> current;
  for (std::size_t i = 0; i < n; ++i) {
    if (remaining[i] == 0) current.push_back(i);
  }
  std::size_t placed = 0;
  while (!current.empty()) {
    PlanLevel level;
    level.index = static_cast<std::uint32_t>(plan.levels.size());
    for (std::size_t i : current) level.tasks.push_back(id_at(g, i));
    plan.levels.push_back(std::move(level));
    placed += current.size();
    std::vector<std::size_t> next;
    for (std::size_t i : current) {
      for (std::size_t d : g.dependents[i]) {
        if (--remaining[d] == 0) next.push_back(d);
      }
    }
    std::sort(next.begin(), next.end());  // positions sort as the ids do
    current = std::move(next);
  }
  if (placed == n) return plan;

  // Phase 3: isolate a cycle among the unplaced tasks.
  g.in_degree = std::move(remaining);
  return std::unexpected(isolate_cycle(g));
}

}  // namespace tolm::verify
