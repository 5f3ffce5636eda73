#include "tolm/query/expr.h"

#include <algorithm>

namespace tolm::query {

QueryExpr::Not::Not(QueryExpr child) : child_(std::make_unique<QueryExpr>(std::move(child))) {}
QueryExpr::Not::Not(const Not& other) : child_(std::make_unique<QueryExpr>(*other.child_)) {}
QueryExpr::Not& QueryExpr::Not::operator=(const Not& other) {
  if (this != &other) child_ = std::make_unique<QueryExpr>(*other.child_);
  return *this;
}
QueryExpr::Not::~Not() {
  // Unlink a chain of Not nodes one at a time, so dropping a long chain does not recurse
  // once per link.
  std::unique_ptr<QueryExpr> next = std::move(child_);
  while (next) {
    auto* negation = std::get_if<Not>(&next->node);
    if (negation == nullptr) break;
    std::unique_ptr<QueryExpr> after = std::move(negation->child_);
    next = std::move(after);
  }
}

bool operator==(const QueryExpr::Not& a, const QueryExpr::Not& b) {
  return *a.child_ == *b.child_;
}

namespace {

// The children of a group, or nothing for Not and Predicate.
const std::vector<QueryExpr>* group_children(const QueryExpr& expr) {
  if (const auto* a = std::get_if<QueryExpr::And>(&expr.node)) return &a->children;
  if (const auto* o = std::get_if<QueryExpr::Or>(&expr.node)) return &o->children;
  return nullptr;
}

// The measures walk with an explicit stack, so a long chain of Not nodes costs heap, not
// call stack.
struct Visit {
  const QueryExpr* expr;
  std::uint64_t level;  // 1 at the root
};

void push_children_reversed(std::vector<Visit>& stack, const std::vector<QueryExpr>& children,
                            std::uint64_t level) {
  for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&*it, level});
}

bool is_group(const QueryExpr& expr) { return group_children(expr) != nullptr; }

void append_field(std::string& out, const QueryField& field) {
  switch (field.kind) {
    case QueryField::Kind::Labels:
      out.append("labels.");
      break;
    case QueryField::Kind::Annotations:
      out.append("annotations.");
      break;
    case QueryField::Kind::Attributes:
      out.append("attributes.");
      break;
    case QueryField::Kind::Plain:
      out.append(field.text);
      return;
  }
  append_query_key_path(out, field.text);
}

void append_comparison(std::string& out, const QueryComparison& comparison) {
  using C = QueryComparison;
  const auto value = [&out](std::string_view op, const QueryValue& v) {
    out.append(op);
    append_query_value(out, v);
  };
  const auto pattern = [&out](std::string_view op, const std::string& p) {
    out.append(op);
    append_quoted_query_string(out, p);
  };
  const auto list = [&out](std::string_view op, const std::vector<QueryValue>& values) {
    out.append(op);
    append_query_list(out, values);
  };
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, C::Eq>) value("= ", c.value);
        else if constexpr (std::is_same_v<T, C::Ne>) value("!= ", c.value);
        else if constexpr (std::is_same_v<T, C::Gt>) value("> ", c.value);
        else if constexpr (std::is_same_v<T, C::Ge>) value(">= ", c.value);
        else if constexpr (std::is_same_v<T, C::Lt>) value("< ", c.value);
        else if constexpr (std::is_same_v<T, C::Le>) value("<= ", c.value);
        else if constexpr (std::is_same_v<T, C::Matches>) pattern("=~ ", c.pattern);
        else if constexpr (std::is_same_v<T, C::NotMatches>) pattern("!~ ", c.pattern);
        else if constexpr (std::is_same_v<T, C::In>) list("in ", c.values);
        else if constexpr (std::is_same_v<T, C::NotIn>) list("not in ", c.values);
        else if constexpr (std::is_same_v<T, C::Exists>) out.append("exists");
        else out.append("not exists");
      },
      comparison.op);
}

void append_child(std::string& out, const QueryExpr& child, bool parenthesise) {
  if (parenthesise) out.push_back('(');
  append_query_text(out, child);
  if (parenthesise) out.push_back(')');
}

}  // namespace

std::uint64_t predicate_count(const QueryExpr& expr) {
  std::uint64_t count = 0;
  std::vector<const QueryExpr*> stack{&expr};
  while (!stack.empty()) {
    const QueryExpr* e = stack.back();
    stack.pop_back();
    if (const auto* children = group_children(*e)) {
      for (const QueryExpr& child : *children) stack.push_back(&child);
    } else if (const auto* n = std::get_if<QueryExpr::Not>(&e->node)) {
      stack.push_back(&n->child());
    } else {
      ++count;
    }
  }
  return count;
}

std::uint64_t depth(const QueryExpr& expr) {
  // The depth is the largest level of a leaf: a predicate or a group without children.
  std::uint64_t deepest = 0;
  std::vector<Visit> stack{{&expr, 1}};
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    if (const auto* children = group_children(*v.expr); children && !children->empty()) {
      push_children_reversed(stack, *children, v.level + 1);
    } else if (const auto* n = std::get_if<QueryExpr::Not>(&v.expr->node)) {
      stack.push_back({&n->child(), v.level + 1});
    } else {
      deepest = std::max(deepest, v.level);
    }
  }
  return deepest;
}

bool has_empty_group(const QueryExpr& expr) {
  std::vector<Visit> stack{{&expr, 1}};
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    if (const auto* children = group_children(*v.expr)) {
      if (children->empty()) return true;
      push_children_reversed(stack, *children, v.level + 1);
    } else if (const auto* n = std::get_if<QueryExpr::Not>(&v.expr->node)) {
      stack.push_back({&n->child(), v.level + 1});
    }
  }
  return false;
}

void append_query_text(std::string& out, const QueryExpr& root) {
  // A chain of Not nodes is written in a loop; only groups recurse.
  const QueryExpr* e = &root;
  while (const auto* n = std::get_if<QueryExpr::Not>(&e->node)) {
    out.append("not ");
    e = &n->child();
    if (is_group(*e)) {
      append_child(out, *e, true);
      return;
    }
  }
  const QueryExpr& expr = *e;
  if (const auto* a = std::get_if<QueryExpr::And>(&expr.node)) {
    for (std::size_t i = 0; i < a->children.size(); ++i) {
      if (i != 0) out.append(" and ");
      append_child(out, a->children[i], is_group(a->children[i]));
    }
  } else if (const auto* o = std::get_if<QueryExpr::Or>(&expr.node)) {
    for (std::size_t i = 0; i < o->children.size(); ++i) {
      if (i != 0) out.append(" or ");
      append_child(out, o->children[i],
                   std::holds_alternative<QueryExpr::Or>(o->children[i].node));
    }
  } else {
    const auto& p = std::get<QueryPredicate>(expr.node);
    append_field(out, p.field);
    out.push_back(' ');
    append_comparison(out, p.comparison);
  }
}

std::string query_text(const QueryExpr& expr) {
  std::string out;
  append_query_text(out, expr);
  return out;
}

}  // namespace tolm::query
