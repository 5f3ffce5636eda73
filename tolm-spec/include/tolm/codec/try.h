// Early return on failure for functions that return std::expected.
//
// Each macro evaluates an expression of some std::expected<T, E> type once. On failure the
// enclosing function returns (or, in a coroutine, co_returns) std::unexpected with the
// error, which converts to the function's own error type where such a conversion exists.
//
//   ReadResult<Card> read_card(Source& src) {
//     TOLM_ASSIGN_OR_RETURN(auto name, read<std::string>(src));
//     TOLM_TRY(src.end_object());
//     return Card{std::move(name)};
//   }
//
// TOLM_ASSIGN_OR_RETURN's first argument is a declaration (`auto x`, `const auto& x`) or an
// existing lvalue; the value is moved out of the result. TOLM_TRY discards any value.
// The coroutine forms (TOLM_CO_TRY, TOLM_CO_ASSIGN_OR_RETURN) do the same with co_return.
#pragma once

#include <expected>
#include <utility>

#define TOLM_TRY_CONCAT_INNER(a, b) a##b
#define TOLM_TRY_CONCAT(a, b) TOLM_TRY_CONCAT_INNER(a, b)
#define TOLM_TRY_TMP TOLM_TRY_CONCAT(tolm_try_result_, __LINE__)

#define TOLM_TRY_IMPL(keyword, tmp, expr)                      \
  do {                                                         \
    auto&& tmp = (expr);                                       \
    if (!tmp) keyword ::std::unexpected(std::move(tmp).error()); \
  } while (false)

#define TOLM_ASSIGN_OR_RETURN_IMPL(keyword, tmp, lhs, expr)   \
  auto&& tmp = (expr);                                        \
  if (!tmp) keyword ::std::unexpected(std::move(tmp).error()); \
  lhs = *std::move(tmp)

// The expression is the variadic tail, so commas inside template arguments need no brackets.
#define TOLM_TRY(...) TOLM_TRY_IMPL(return, TOLM_TRY_TMP, (__VA_ARGS__))
#define TOLM_CO_TRY(...) TOLM_TRY_IMPL(co_return, TOLM_TRY_TMP, (__VA_ARGS__))
#define TOLM_ASSIGN_OR_RETURN(lhs, ...) \
  TOLM_ASSIGN_OR_RETURN_IMPL(return, TOLM_TRY_TMP, lhs, (__VA_ARGS__))
#define TOLM_CO_ASSIGN_OR_RETURN(lhs, ...) \
  TOLM_ASSIGN_OR_RETURN_IMPL(co_return, TOLM_TRY_TMP, lhs, (__VA_ARGS__))
