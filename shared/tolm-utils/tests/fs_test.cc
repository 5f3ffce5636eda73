#include "tolm/utils/fs.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace tolm::utils {
namespace {

namespace fs = std::filesystem;

class FsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tolm-fs-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& content) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  fs::path dir_;
};

TEST_F(FsTest, RegularFilesAndLinksToThemPass) {
  fs::path file = write("a.txt", "x");
  EXPECT_TRUE(ensure_regular_file(file).has_value());
  fs::create_symlink(file, dir_ / "link");
  EXPECT_TRUE(ensure_regular_file(dir_ / "link").has_value());
}

TEST_F(FsTest, EverythingElseIsNotAFile) {
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  for (const fs::path& p : {dir_, dir_ / "missing", dir_ / "dangling"}) {
    auto r = ensure_regular_file(p);
    ASSERT_FALSE(r.has_value()) << p;
    EXPECT_EQ(r.error().to_string(), "local path is not a file: " + p.string());
  }
}

TEST_F(FsTest, Sha256OfAnEmptyFile) {
  auto d = sha256_file(write("empty", ""));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->size, 0u);
  EXPECT_EQ(d->sha256_hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(FsTest, Sha256ReadsPastOneBuffer) {
  auto d = sha256_file(write("big", std::string(8193, 'a')));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->size, 8193u);
  EXPECT_EQ(d->sha256_hex.size(), 64u);
  auto abc = sha256_file(write("abc", "abc"));
  EXPECT_EQ(abc->sha256_hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(FsTest, Sha256OfADirectoryIsNotAFile) {
  auto d = sha256_file(dir_);
  ASSERT_FALSE(d.has_value());
  EXPECT_TRUE(std::holds_alternative<LocalFsError::NotAFile>(d.error().error));
}

TEST(LocalFsError, DisplayTexts) {
  using E = LocalFsError;
  EXPECT_EQ((E{E::StripPrefix{}}.to_string()), "prefix not found");
  EXPECT_EQ((E{E::NotFound{"/x"}}.to_string()), "local path does not exist: /x");
  EXPECT_EQ((E{E::NotAFileOrDirectory{"/x"}}.to_string()), "local path is not a file or directory: /x");
  EXPECT_EQ((E{E::Io{std::make_error_code(std::errc::no_such_file_or_directory)}}.to_string()),
            "No such file or directory");
  EXPECT_EQ((E{E::Json{codec::ReadError{"expected value", 2, 5}}}.to_string()), "expected value at line 2 column 5");
  EXPECT_EQ((E{E::Json{codec::ReadError{"expected value", 0, 0}}}.to_string()), "expected value");
  EXPECT_EQ((E{E::Walk{fs::path("/a"), std::make_error_code(std::errc::permission_denied), std::nullopt}}.to_string()),
            "IO error for operation on /a: Permission denied");
  EXPECT_EQ((E{E::Walk{fs::path("/a/b"), {}, fs::path("/a")}}.to_string()),
            "File system loop found: /a/b points to an ancestor /a");
}

}  // namespace
}  // namespace tolm::utils
