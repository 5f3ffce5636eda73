#include "tolm/client/store.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/temp_dir.h"

namespace tolm::client {
namespace store_test {

using testing::file_mode;
using testing::make_dir;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::string detail_of(const ClientAuthError& e) { return e.detail(); }

TEST(EnvSource, LookupRules) {
  auto env = EnvSource::from_map({{"A", "1"}, {"EMPTY", ""}});
  EXPECT_EQ(env.get("A"), "1");
  EXPECT_EQ(env.get("EMPTY"), std::nullopt);
  EXPECT_EQ(env.get("MISSING"), std::nullopt);
  // An explicit map hides the process environment entirely.
  EXPECT_EQ(EnvSource::from_map({}).get("PATH"), std::nullopt);
  EXPECT_TRUE(EnvSource::process().get("PATH").has_value());
}

TEST(ResolveConfigHome, PicksTheFirstSetVariable) {
  struct Case {
    std::map<std::string, std::string, std::less<>> vars;
    std::optional<std::string> dir;
  };
  const Case cases[] = {
      {{{"TOLM_CONFIG_HOME", "/c"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/c"},
      {{{"TOLM_CONFIG_HOME", ""}, {"XDG_CONFIG_HOME", "/x"}}, "/x/tolm"},
      {{{"XDG_CONFIG_HOME", "/x/"}}, "/x/tolm"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/tolm"},
      {{{"TOLM_CONFIG_HOME", "conf"}}, "conf"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_config_home(EnvSource::from_map(c.vars)), c.dir);
}

TEST(StoreFiles, MissingDirectoryReadsAsNothingAndIsNotCreated) {
  TempDir tmp;
  StoreFile file{tmp / "absent/tolm", std::string(kCredentialsFile)};
  auto text = read_store_text(file);
  ASSERT_TRUE(text.has_value());
  EXPECT_FALSE(text->has_value());
  auto doc = read_store_document(file);
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->root().entries.empty());
  EXPECT_NE(access((tmp / "absent").c_str(), F_OK), 0);

  auto lock = lock_store_dir(file.dir);
  ASSERT_TRUE(lock.has_value());
  EXPECT_EQ(file_mode(tmp / "absent/tolm") & 0777, 0700u);
  EXPECT_EQ(file_mode(tmp / "absent") & 0777, 0700u);
}

TEST(StoreFiles, SafetyTests) {
  TempDir tmp;
  struct Case {
    std::string name;
    mode_t dir_mode;
    std::string file;
    mode_t file_mode;
    std::string detail;  // empty: accepted
  };
  const Case cases[] = {
      {"dir 0775", 0775, "credentials.toml", 0600, "is accessible to other users"},
      {"dir 0755", 0755, "credentials.toml", 0600, ""},
      {"credentials 0640", 0700, "credentials.toml", 0640, "is accessible to other users"},
      {"config 0644", 0700, "config.toml", 0644, ""},
      {"config 0664", 0700, "config.toml", 0664, "is accessible to other users"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string dir = tmp / std::string("d").append(std::to_string(n++));
    make_dir(dir, c.dir_mode);
    write_file(dir + "/" + c.file, "a = 1\n", c.file_mode);
    auto r = read_store_text({dir, c.file});
    if (c.detail.empty()) {
      ASSERT_TRUE(r.has_value()) << c.name;
      EXPECT_EQ(**r, "a = 1\n");
    } else {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error().saved_login_reason(), SavedLoginReason::UnsafeStore);
      EXPECT_TRUE(detail_of(r.error()).ends_with(c.detail)) << c.name << ": " << detail_of(r.error());
    }
  }
}

TEST(StoreFiles, LinksAndOwners) {
  TempDir tmp;
  std::string dir = tmp / "tolm";
  make_dir(dir, 0700);
  write_file(tmp / "real.toml", "a = 1\n", 0600);
  ASSERT_EQ(symlink((tmp / "real.toml").c_str(), (dir + "/credentials.toml").c_str()), 0);
  auto linked = read_store_text({dir, "credentials.toml"});
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(detail_of(linked.error()), dir + "/credentials.toml is not a regular file");

  ASSERT_EQ(symlink(dir.c_str(), (tmp / "linkdir").c_str()), 0);
  auto linked_dir = read_store_text({tmp / "linkdir", "config.toml"});
  ASSERT_FALSE(linked_dir.has_value());
  EXPECT_EQ(detail_of(linked_dir.error()), tmp / "linkdir" + " is not a directory");
  // A link higher up the path is followed.
  write_file(dir + "/config.toml", "b = 2\n", 0600);
  ASSERT_EQ(symlink(tmp.path().c_str(), (tmp / "up").c_str()), 0);
  auto through = read_store_text({tmp / "up/tolm", "config.toml"});
  ASSERT_TRUE(through.has_value());
  EXPECT_EQ(**through, "b = 2\n");

  // Another owner is refused before the mode is looked at (the tests run as root, which
  // can give a file away).
  if (geteuid() == 0) {
    std::string other = tmp / "other";
    make_dir(other, 0700);
    write_file(other + "/credentials.toml", "a = 1\n", 0644);
    ASSERT_EQ(chown((other + "/credentials.toml").c_str(), 4242, 4242), 0);
    auto r = read_store_text({other, "credentials.toml"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(detail_of(r.error()), other + "/credentials.toml is owned by another user");
    ASSERT_EQ(chown(other.c_str(), 4242, 4242), 0);
    auto d = read_store_text({other, "credentials.toml"});
    ASSERT_FALSE(d.has_value());
    EXPECT_EQ(detail_of(d.error()), other + " is owned by another user");
  }
}

TEST(StoreFiles, ContentFailures) {
  TempDir tmp;
  std::string dir = tmp / "tolm";
  make_dir(dir, 0700);
  write_file(dir + "/credentials.toml", "a = \"\xFF\"\n", 0600);
  auto bad_utf8 = read_store_text({dir, "credentials.toml"});
  ASSERT_FALSE(bad_utf8.has_value());
  EXPECT_EQ(bad_utf8.error().saved_login_reason(), SavedLoginReason::Io);
  EXPECT_EQ(bad_utf8.error().display(),
            "saved user login cannot be used (io): credential file IO failed: stream did not contain valid UTF-8");

  write_file(dir + "/credentials.toml", "a = = 1\n", 0600);
  auto bad_toml = read_store_document({dir, "credentials.toml"});
  ASSERT_FALSE(bad_toml.has_value());
  EXPECT_EQ(bad_toml.error().saved_login_reason(), SavedLoginReason::Corrupt);
  EXPECT_EQ(detail_of(bad_toml.error()), dir + "/credentials.toml is not valid TOML");
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  while (auto* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") out.push_back(n);
  }
  closedir(d);
  return out;
}

TEST(StoreFiles, ReplaceIsAtomicAndPrivate) {
  TempDir tmp;
  std::string dir = tmp / "tolm";
  make_dir(dir, 0700);
  write_file(dir + "/config.toml", "old = 1\n", 0644);
  auto doc = TomlDocument::parse("new = 2\n");
  ASSERT_TRUE(doc.has_value());
  ASSERT_TRUE(replace_store_file({dir, "config.toml"}, *doc).has_value());
  EXPECT_EQ(read_file(dir + "/config.toml"), "new = 2\n");
  EXPECT_EQ(file_mode(dir + "/config.toml"), 0600u);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"config.toml"});

  // A rename onto a directory fails; the temporary file goes and the target stays.
  make_dir(dir + "/credentials.toml", 0700);
  auto r = replace_store_file({dir, "credentials.toml"}, *doc);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().saved_login_reason(), SavedLoginReason::Io);
  EXPECT_TRUE(detail_of(r.error()).starts_with("credential file IO failed: ")) << detail_of(r.error());
  EXPECT_EQ(names_in(dir).size(), 2u);

  // A relative directory resolves against the working directory.
  char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  auto rel = replace_store_file({"tolm", "config.toml"}, *doc);
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
  EXPECT_TRUE(rel.has_value());
}

TEST(StoreFiles, TemporaryFileFailureNamesThePath) {
  auto doc = TomlDocument::parse("a = 1\n");
  auto r = replace_store_file({"/nonexistent-dir-for-client-tests", "config.toml"}, *doc);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(detail_of(r.error()).starts_with(
      "credential file IO failed: No such file or directory (os error 2) at path \"/nonexistent-dir-for-client-tests/.tmp"))
      << detail_of(r.error());
}

TEST(StoreLock, SerialisesWriters) {
  TempDir tmp;
  std::string dir = tmp / "tolm";
  auto first = lock_store_dir(dir);
  ASSERT_TRUE(first.has_value());
  // The lock is on the directory itself: another handle cannot take it now.
  int probe = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  std::atomic<bool> second_held{false};
  std::thread other([&] {
    auto second = lock_store_dir(dir);  // waits for the first lock to go
    second_held = second.has_value();
  });
  // The second locker cannot get the lock while the first is held; no timing is needed
  // to see that: drop the first only after checking that the flag is still clear.
  EXPECT_FALSE(second_held.load());
  { auto drop = std::move(*first); }
  other.join();
  EXPECT_TRUE(second_held.load());
  EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);
  close(probe);
}

}  // namespace store_test
}  // namespace tolm::client
