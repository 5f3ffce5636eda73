// Task identifiers and JSON paths of evaluation specs.
//
// A task id is 1 to 128 bytes matching ^[a-zA-Z_][a-zA-Z0-9_-]*$ (a trailing line feed
// does not match). A JSON path passes a pre-check only: it starts with "$", is at most
// 1024 bytes, holds no control character, and its brackets and quotes balance; it is
// kept unparsed. Both rules fail with a "TOLM_SPEC_400_VALIDATION" error without details:
//   parse_task_id("task_id", "1st")  -> task_id "1st" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$
//   check_json_path("x.y")           -> json_path must start with `$`
// Inside a record reader the error's text form is the reading error's message.
//
// The task-id pattern is compiled once per process on first use; afterwards any thread
// may use it at once without locking.
#pragma once

#include <compare>
#include <optional>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/error/tolm_error.h"

namespace tolm::verify {

inline constexpr std::size_t kMaxTaskIdLen = 128;
inline constexpr std::size_t kMaxJsonPathLen = 1024;
inline constexpr std::string_view kTaskIdPattern = "^[a-zA-Z_][a-zA-Z0-9_-]*$";

// The identifier of an evaluation task; compared and ordered by its bytes.
struct TaskId {
  std::string text;

  friend auto operator<=>(const TaskId&, const TaskId&) = default;
  friend bool operator==(const TaskId&, const TaskId&) = default;
};

// Checks `value` against the task-id rule; `name` is the field named in the message
// ("task_id", "scenario_id").
std::expected<void, error::TolmError> parse_task_id(std::string_view name, std::string_view value);

// Returns `path` unchanged when it passes the JSON path pre-check.
std::expected<std::string, error::TolmError> check_json_path(std::string path);

// The diagnostic form: TaskId("score"), with a backslash before a quote or backslash.
std::string task_id_debug(std::string_view id);
// [TaskId("a"), TaskId("b")]
std::string task_id_list_debug(const std::vector<TaskId>& ids);

// Record field checks of JSON paths: the text form of the rule's error on failure.
std::expected<void, std::string> check_json_path_field(const std::string& path);
std::expected<void, std::string> check_optional_json_path_field(const std::optional<std::string>& path);

}  // namespace tolm::verify

namespace tolm::codec {

// A task id is a plain string that passes the task-id rule (named task_id); a refused
// id fails with the text form of the rule's error.
template <>
struct Codec<verify::TaskId> {
  static ReadResult<verify::TaskId> read(Source& src);
  static void write(Sink& sink, const verify::TaskId& id) { sink.string(id.text); }
};

}  // namespace tolm::codec
