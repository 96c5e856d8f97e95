// How a write reaches the folder: temporary files that nothing planted can
// redirect, the file's permissions kept, and the leftovers of killed
// writers removed while those of running writers stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

std::string TwoRowTable() { return MakeDbf({{"NAME", 'C', 8}}, {{"Ann"}, {"Bob"}}); }

TEST(WriteSafety, PlantedLinksNeverRedirectAWrite) {
  auto folder = FreshFolder("planted");
  auto outside = FreshFolder("planted-victim");
  const fs::path victim = outside / "victim.txt";
  WriteFile(victim, "precious");
  WriteFile(folder / "t.dbf", TwoRowTable());
  ::chmod((folder / "t.dbf").c_str(), 0640);
  // Links under the names a writer might use for its temporary files.
  for (const char* name : {"t.dbf.tavrin-tmp", ".t.dbf.tavrin-tmp", "t.dbf.tmp"}) fs::create_symlink(victim, folder / name);
  // A table that is itself a link is refused rather than cut off.
  WriteFile(outside / "real.dbf", TwoRowTable());
  fs::create_symlink(outside / "real.dbf", folder / "linked.dbf");
  // So is a table whose memo file is a link.
  WriteFile(folder / "memo.dbf", MakeDbf({{"ID", 'N', 3}, {"TEXT", 'M', 10}}, {{"  1", "          "}}, 0x83));
  WriteFile(outside / "real.dbt", MakeDbt({}));
  fs::create_symlink(outside / "real.dbt", folder / "memo.dbt");

  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Statement s(c);
  ASSERT_EQ(s.Exec("DELETE FROM t WHERE NAME = 'Ann'"), SQL_SUCCESS) << s.LastDiag().message;
  Writability linked = AskWritability(c, "linked");
  EXPECT_EQ(linked.privileges, std::vector<std::string>{"SELECT"});
  EXPECT_NE(linked.remarks.find("symbolic link"), std::string::npos) << linked.remarks;
  Writability memo = AskWritability(c, "memo");
  EXPECT_EQ(memo.privileges, std::vector<std::string>{"SELECT"});
  EXPECT_NE(memo.remarks.find("memo.dbt' is a symbolic link"), std::string::npos) << memo.remarks;
  EXPECT_EQ(AskWritability(c, "t").privileges, (std::vector<std::string>{"DELETE", "INSERT", "SELECT", "UPDATE"}));
  EXPECT_EQ(s.Exec("DELETE FROM linked"), SQL_ERROR);
  EXPECT_NE(s.LastDiag().message.find("symbolic link"), std::string::npos) << s.LastDiag().message;

  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_EQ(s.Exec("UPDATE memo SET TEXT = 'through the link'"), SQL_ERROR);
  EXPECT_EQ(ReadFile(outside / "real.dbf"), TwoRowTable());
  EXPECT_EQ(ReadFile(outside / "real.dbt"), MakeDbt({}));
  EXPECT_TRUE(fs::is_symlink(folder / "linked.dbf"));
  EXPECT_EQ(Query(c, "SELECT NAME FROM t"), (std::vector<std::vector<std::optional<std::string>>>{{std::string("Bob")}}));
  struct stat st {};
  ASSERT_EQ(::lstat((folder / "t.dbf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_TRUE(fs::is_symlink(e.path()) || e.path().filename().string().find(".tavrin-") == std::string::npos)
        << e.path() << " left behind";
}

// A process that runs until it is killed.
pid_t StartSleeper() {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

// A writer killed while it writes its temporary file: a process that may
// write only a few bytes into any file gets SIGXFSZ (and dies) when the new
// table grows past them. Returns the writer's process id.
pid_t KilledWriter(const fs::path& folder, const std::string& table) {
  pid_t pid = ::fork();
  if (pid == 0) {
    rlimit small {2048, 2048}, noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &small);
    Connection c;
    if (SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string()))) {
      Statement s(c);
      s.Exec("UPDATE " + table + " SET NAME = 'Writer'");
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not killed while it wrote";
  return pid;
}

TEST(WriteSafety, LeftoversOfKilledWritersGoAndThoseOfRunningOnesStay) {
  auto folder = FreshFolder("leftovers");
  WriteFile(folder / "t.dbf", TwoRowTable());
  std::vector<std::vector<std::string>> many(400, std::vector<std::string>{"Row"});
  const std::string big = MakeDbf({{"NAME", 'C', 8}}, many);
  WriteFile(folder / "big.dbf", big);
  pid_t gone = KilledWriter(folder, "big");
  const std::string killedReal = ".big.dbf.tavrin-" + std::to_string(gone) + "-";
  auto leftOver = [&] {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind(killedReal, 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(leftOver()) << "the killed writer left no temporary file";
  EXPECT_EQ(ReadFile(folder / "big.dbf"), big);
  pid_t running = StartSleeper();
  ASSERT_GT(running, 0);

  const std::string killed = ".t.dbf.tavrin-" + std::to_string(gone) + "-a1B2c3";
  const std::string killedMemo = ".t.dbt.tavrin-" + std::to_string(gone) + "-Zz9yY8";
  const std::string live = ".t.dbf.tavrin-" + std::to_string(running) + "-d4E5f6";
  const std::string oldStyle = "t.dbf.tavrin-tmp";
  const std::string freshOldStyle = "u.dbf.tavrin-tmp";
  const std::string notOurs = ".t.dbf.tavrin-" + std::to_string(gone) + "-toolong1";
  for (const auto& name : {killed, killedMemo, live, oldStyle, freshOldStyle, notOurs}) WriteFile(folder / name, "partial");
  // Another user's file under such a name is not this user's to remove.
  const std::string otherUsers = ".t.dbf.tavrin-" + std::to_string(gone) + "-Other1";
  WriteFile(folder / otherUsers, "theirs");
  const bool canChown = ::geteuid() == 0 && ::chown((folder / otherUsers).c_str(), 65534, 65534) == 0;
  // An old-style leftover carries no owner: only one untouched for a while goes.
  fs::last_write_time(folder / oldStyle, fs::file_time_type::clock::now() - std::chrono::minutes(5));

  Connection c;
  EXPECT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  EXPECT_FALSE(leftOver());
  EXPECT_FALSE(fs::exists(folder / killed));
  EXPECT_FALSE(fs::exists(folder / killedMemo));
  EXPECT_FALSE(fs::exists(folder / oldStyle));
  EXPECT_TRUE(fs::exists(folder / live));
  EXPECT_TRUE(fs::exists(folder / freshOldStyle));
  EXPECT_TRUE(fs::exists(folder / notOurs));
  EXPECT_EQ(fs::exists(folder / otherUsers), canChown);
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
}

}  // namespace
}  // namespace tavrin::test
