#include "tolm/loader/manifest.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "loader_test_support.h"

namespace tolm::loader {
namespace {

namespace fs = std::filesystem;
using namespace testing;

std::string listing(const RegistrationManifest& m, const TempTree& t) {
  std::string out;
  for (const auto& e : m.entries) {
    out += e.relative_path + " " + e.sha256.value_or("-") + " " + std::to_string(e.size_bytes.value_or(0)) + " " +
           m.local_paths.at(e.relative_path).lexically_relative(t.root()).string() + "\n";
  }
  return out;
}

TEST(RegistrationManifest, EntriesInPathOrderWithDigests) {
  TempTree t;
  t.write("reg/card.json", "{}");
  t.write("reg/a-b", "");
  t.write("reg/a/b", "abc");
  t.write("reg/sub/card.json", "x");
  auto m = build_registration_manifest(t / "reg");
  ASSERT_TRUE(m) << diagnostics_text(m.error(), t);
  EXPECT_EQ(listing(*m, t),
            "a/b ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0= 3 reg/a/b\n"
            "a-b 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU= 0 reg/a-b\n"
            "sub/card.json LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE= 1 reg/sub/card.json\n");
  for (const auto& e : m->entries) EXPECT_FALSE(e.content_type);

  TempTree only;
  only.write("card.json", "{}");
  auto empty = build_registration_manifest(only.root());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty() && empty->local_paths.empty());
}

TEST(RegistrationManifest, Refusals) {
  TempTree t;
  auto failure = [&](const fs::path& dir) {
    auto m = build_registration_manifest(dir);
    return m ? std::string("built") : diagnostics_text(m.error(), t);
  };
  EXPECT_EQ(failure(t / "missing"),
            diag_json("TOLM_LOADER_400_IO", "/ws/missing", "No such file or directory (os error 2)", kIoFix));

  t.write("links/real.bin", "x");
  fs::create_symlink(t / "links/real.bin", t / "links/link.bin");
  EXPECT_EQ(failure(t / "links"),
            envelope_json("/ws/links/link.bin", "registration directory contains a non-regular artifact"));

  t.mkdir("pipes");
  ASSERT_EQ(::mkfifo((t / "pipes/p").c_str(), 0600), 0);
  EXPECT_EQ(failure(t / "pipes"), envelope_json("/ws/pipes/p", "registration directory contains a non-regular artifact"));

  t.write("bad/a b.bin", "x");
  EXPECT_EQ(failure(t / "bad"),
            envelope_json("/ws/bad/a b.bin", "invalid artifact path: artifact path segment contains invalid character: ' '"));

  // A backslash in a name reads as a separator; two files that land on one relative path
  // are refused instead of uploading one file's bytes under both entries.
  t.write("twins/a/b", "one");
  t.write("twins/a\\b", "two");
  EXPECT_EQ(failure(t / "twins"), envelope_json("/ws/twins/a\\\\b", "registration directory holds two files named a/b"));
  t.write("single/x\\y", "one");
  auto single = build_registration_manifest(t / "single");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->entries[0].relative_path, "x/y");
}

}  // namespace
}  // namespace tolm::loader
