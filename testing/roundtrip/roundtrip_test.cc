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

// Every type whose codec is compiled from its description is registered: a new record
// joins by one line in its group file.
TEST(Registry, NamesEveryDescribedType) {
  std::set<std::string> registered;
  for (const auto& t : all_types()) {
    EXPECT_TRUE(registered.insert(std::string(t.name)).second) << "registered twice: " << t.name;
  }
  const std::regex define(R"(TOLM_DEFINE_CODEC\((.+)\))");
  std::size_t found = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TOLM_SOURCE_DIR)) {
    const auto& path = entry.path();
    if (path.extension() != ".cc") continue;
    auto rel = std::filesystem::relative(path, TOLM_SOURCE_DIR).string();
    if (rel.starts_with("build") || rel.find("/src/") == std::string::npos) continue;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), define), end; it != end; ++it) {
      std::string name = (*it)[1];
      if (name == "__VA_ARGS__") continue;
      ++found;
      if (kElsewhere.contains(name)) continue;
      EXPECT_TRUE(registered.contains(name))
          << name << " (" << rel << ") is described but not in the round-trip registry: add "
          << "TOLM_ROUND_TRIP(" << name << ") to its group file in testing/roundtrip/";
    }
  }
  EXPECT_GE(found, registered.size());
}

}  // namespace
}  // namespace tolm::roundtrip
