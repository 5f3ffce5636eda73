// Every described type: generated values written in every form read back equal, and YAML
// written again gives the same bytes. TOLM_ROUNDTRIP_ITERATIONS sets the values per type.
#include "roundtrip.h"

#include "cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tolm::roundtrip {
// Test names and messages show a type by its name.
void PrintTo(const RoundTripType& type, std::ostream* os) { *os << type.name; }

namespace {

class EveryForm : public ::testing::TestWithParam<RoundTripType> {};

TEST_P(EveryForm, ReadsBackEqual) {
  const RoundTripType& type = GetParam();
  std::uint64_t n = iterations(24);
  for (std::uint64_t seed = 1; seed <= n; ++seed) {
    auto r = type.check(seed);
    ASSERT_TRUE(r) << type.name << ", value " << seed << ":\n" << r.error();
  }
}

std::string test_name(const ::testing::TestParamInfo<RoundTripType>& info) {
  std::string out;
  for (char c : info.param.name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

INSTANTIATE_TEST_SUITE_P(Described, EveryForm, ::testing::ValuesIn(all_types()), test_name);

// Cards of every kind but External (which has no body) through their YAML and JSON files,
// every fourth with a body nesting to the readers' bound where it holds a JSON or column value.
class EveryKind : public ::testing::TestWithParam<spec::CardKind> {};

TEST_P(EveryKind, CardFilesReadBackEqual) {
  spec::CardKind kind = GetParam();
  std::uint64_t n = iterations(24);
  int deepest = 0;
  for (std::uint64_t seed = 1; seed <= n; ++seed) {
    auto r = check_card(kind, seed, seed % 4 == 0);
    ASSERT_TRUE(r) << spec::card_kind_name(kind) << " card, value " << seed << ":\n" << r.error();
    deepest = std::max(deepest, r->depth);
  }
  RecordProperty("deepest", deepest);
}

std::vector<spec::CardKind> body_kinds() {
  std::vector<spec::CardKind> out;
  for (std::size_t i = 0; i < spec::kCardKindCount; ++i) {
    if (static_cast<spec::CardKind>(i) != spec::CardKind::External) out.push_back(static_cast<spec::CardKind>(i));
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Cards, EveryKind, ::testing::ValuesIn(body_kinds()),
                         [](const auto& info) { return std::string(spec::card_kind_name(info.param)); });

// Types defined above the libraries this test links, and where their round trip is tested.
const std::map<std::string, std::string> kElsewhere = {
    // The card classes sit above the client: python_card_envelope_round_trip_test.cc.
    {"cards::PythonCardEnvelope", "tolm/tolm-cards/tests"},
};

// Records described privately in their source files, out of any test's reach (the file's
// own types, or a description kept beside a codec written by hand), by file; for an error,
// every payload of the file (one per kind of the error).
const std::map<std::string, std::set<std::string>> kPrivate = {
    {"shared/tolm-client/src/config.cc", {"TokenCacheSection", "ClientSection", "GlobalConfig"}},
    {"shared/tolm-client/src/credentials_file.cc",
     {"DefaultProfile", "DefaultProfileFile", "DefaultProfileKey", "CredentialsFileRecord", "SavedLogin",
      "StoredLogins"}},
    {"shared/tolm-client/src/oauth.cc", {"TokenResponseWire", "StandardWire"}},
    {"shared/tolm-client/src/saved_login.cc", {"client::StandardErrorResponse"}},
    {"shared/tolm-loader/src/workspace.cc", {"loader::DictOrigin", "loader::DictMetadata"}},
    {"tolm-spec/src/error/storage_error.cc", {}},
    {"tolm-spec/src/error/tessary_error.cc", {}},
};

bool described_privately(const std::string& file, const std::string& name) {
  auto it = kPrivate.find(file);
  return it != kPrivate.end() && (it->second.empty() || it->second.contains(name));
}

// The lines of the library sources (not tests, not the build) that may name a described
// type, with the file they are in (relative to the repository): comment lines and macro
// definitions left out.
std::vector<std::pair<std::string, std::string>> candidate_lines() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TOLM_SOURCE_DIR)) {
    const auto& path = entry.path();
    if (path.extension() != ".cc" && path.extension() != ".h") continue;
    auto rel = std::filesystem::relative(path, TOLM_SOURCE_DIR).string();
    if (rel.starts_with("build") || rel.starts_with("testing/") || rel.starts_with(".") ||
        rel.find("/tests/") != std::string::npos) {
      continue;
    }
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      auto start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.compare(start, 2, "//") == 0 || line.ends_with('\\')) continue;
      if (line.find("TOLM_DEFINE_CODEC(") != std::string::npos || line.find("Record<") != std::string::npos ||
          line.find("Union<") != std::string::npos) {
        out.emplace_back(rel, std::move(line));
      }
    }
  }
  return out;
}

// Whether `name`, as written in a source (maybe qualified relative to its namespace), is
// one of `full` (full names).
bool names_one_of(const std::string& name, const std::set<std::string>& full) {
  for (const auto& f : full) {
    if (f == name || f == "tolm::" + name || f.ends_with("::" + name)) return true;
  }
  return false;
}

// Every type whose codec is compiled from its description is registered (a new record
// joins by one line in its group file), and every described record or union is reached by
// the generator through a registered type.
TEST(Registry, NamesEveryDescribedType) {
  std::set<std::string> registered;
  for (const auto& t : all_types()) {
    EXPECT_TRUE(registered.insert(std::string(t.name)).second) << "registered twice: " << t.name;
  }
  const std::regex define(R"(\bTOLM_DEFINE_CODEC\(([^)]+)\))");
  const std::regex description(R"(\bstruct\s+(?:tolm::)?(?:codec::)?(?:Record|Union)<\s*([A-Za-z_:]+)\s*>\s*[:{])");
  std::size_t defined = 0, described = 0;
  for (const auto& [rel, s] : candidate_lines()) {
    for (std::sregex_iterator it(s.begin(), s.end(), define), end; it != end; ++it) {
      std::string name = (*it)[1];
      ++defined;
      if (kElsewhere.contains(name)) continue;
      EXPECT_TRUE(registered.contains(name))
          << name << " (" << rel << ") is described but not in the round-trip registry: add "
          << "TOLM_ROUND_TRIP(" << name << ") to its group file in testing/roundtrip/";
    }
    for (std::sregex_iterator it(s.begin(), s.end(), description), end; it != end; ++it) {
      std::string name = (*it)[1];
      ++described;
      if (described_privately(rel, name) || kElsewhere.contains(name)) continue;
      EXPECT_TRUE(registered.contains(name) || names_one_of(name, reached_types()))
          << name << " (" << rel << ") is described but no registered type reaches it: add "
          << "TOLM_ROUND_TRIP(" << name << ") to its group file in testing/roundtrip/ (with its "
          << "codec declared and defined if it has none)";
    }
  }
  EXPECT_GE(defined, registered.size());
  EXPECT_GE(described, reached_types().size());
}

}  // namespace
}  // namespace tolm::roundtrip
