#include <gtest/gtest.h>

#include <string>

#include "tolm/codec/record.h"
#include "tolm/verify/task_id.h"

namespace tolm::verify {
namespace {

std::string id_result(std::string_view id) {
  auto r = parse_task_id("task_id", id);
  return r ? "ok" : r.error().to_text();
}

std::string path_result(std::string path) {
  auto r = check_json_path(path);
  if (r) {
    EXPECT_EQ(*r, path);
    return "ok";
  }
  EXPECT_TRUE(r.error().details().is_null());
  return r.error().to_text();
}

TEST(TaskId, Rule) {
  const std::string pattern = " must match ^[a-zA-Z_][a-zA-Z0-9_-]*$";
  const std::pair<std::string, std::string> cases[] = {
      {"a", "ok"},
      {"_", "ok"},
      {"A_b-9", "ok"},
      {std::string(128, 'x'), "ok"},
      {"", "[TOLM_SPEC_400_VALIDATION] task_id length must be 1..=128, got 0"},
      {std::string(129, 'x'), "[TOLM_SPEC_400_VALIDATION] task_id length must be 1..=128, got 129"},
      {"9lives", "[TOLM_SPEC_400_VALIDATION] task_id \"9lives\"" + pattern},
      {"-a", "[TOLM_SPEC_400_VALIDATION] task_id \"-a\"" + pattern},
      {"a.b", "[TOLM_SPEC_400_VALIDATION] task_id \"a.b\"" + pattern},
      {"a b", "[TOLM_SPEC_400_VALIDATION] task_id \"a b\"" + pattern},
      {"caf\xc3\xa9", "[TOLM_SPEC_400_VALIDATION] task_id \"caf\xc3\xa9\"" + pattern},
      {"a\n", "[TOLM_SPEC_400_VALIDATION] task_id \"a\\n\"" + pattern},
      {"a\"\\\t", "[TOLM_SPEC_400_VALIDATION] task_id \"a\\\"\\\\\\t\"" + pattern},
      {std::string("a\0", 2), "[TOLM_SPEC_400_VALIDATION] task_id \"a\\0\"" + pattern},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(id_result(id), expected) << id;
  auto scenario = parse_task_id("scenario_id", "1");
  ASSERT_FALSE(scenario);
  EXPECT_EQ(scenario.error().message(), "scenario_id \"1\"" + pattern);
}

TEST(TaskId, DebugForms) {
  EXPECT_EQ(task_id_debug("score"), "TaskId(\"score\")");
  EXPECT_EQ(task_id_debug("a\"b\\"), "TaskId(\"a\\\"b\\\\\")");
  EXPECT_EQ(task_id_list_debug({}), "[]");
  EXPECT_EQ(task_id_list_debug({{"a"}, {"b"}}), "[TaskId(\"a\"), TaskId(\"b\")]");
}

TEST(TaskId, ReadAsAField) {
  auto ok = codec::decode_json<std::vector<TaskId>>(R"(["a", "b"])");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 2u);
  auto bad = codec::decode_json<std::vector<TaskId>>(R"(["a", "1b", 5])");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            "[TOLM_SPEC_400_VALIDATION] task_id \"1b\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$");
  EXPECT_TRUE(TaskId{"A"} < TaskId{"a"});
  EXPECT_TRUE(TaskId{"a"} < TaskId{"ab"});
}

TEST(JsonPath, PreCheck) {
  const std::string start = "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`";
  const std::string unbalanced = "[TOLM_SPEC_400_VALIDATION] json_path has unbalanced brackets or quotes";
  const std::string control = "[TOLM_SPEC_400_VALIDATION] json_path contains control characters";
  const std::pair<std::string, std::string> cases[] = {
      {"$", "ok"},
      {"$.a[0].b", "ok"},
      {"$['a]b']", "ok"},
      {"$[\"it's\"]", "ok"},
      {"$['a\\'b']", "ok"},
      {"$['a\\\\']", "ok"},
      {"$" + std::string(1023, 'a'), "ok"},
      {"", start},
      {"x.y", start},
      {" $", start},
      {"\t$", start},
      {"$" + std::string(1024, 'a'),
       "[TOLM_SPEC_400_VALIDATION] json_path length must be <= 1024, got 1025"},
      {"$[0", unbalanced},
      {"$]", "[TOLM_SPEC_400_VALIDATION] json_path has unbalanced `]`"},
      {"$['a]", unbalanced},
      {"$['a\\\\']']", unbalanced},
      {"$.a\tb", control},
      {"$.a\xc2\x85", control},
      {"$.a\x7f", control},
      {"$\t]", control},
      {"$\\", "ok"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(path_result(path), expected) << path;
}

}  // namespace
}  // namespace tolm::verify
