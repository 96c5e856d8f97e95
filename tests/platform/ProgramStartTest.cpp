/*
 * Starts real programs and checks what reaches them and what comes back. With a pid pointer the
 * caller collects the exit code through WaitForProgram; without one the program runs detached, and
 * the tests can only watch for the file it writes. A small shell probe records its working folder
 * and arguments, so the comparison shows whether anything was changed on the way. Each test has a
 * temporary folder of its own making.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/DesktopEntry.h"
#include "platform/ProgramStart.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tavrin-start-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "work dir");
  }
  void TearDown() override { fs::remove_all(folder_); }
  // A file that does not exist yet reads as empty text, which lets WaitForFile poll without
  // checking for existence first.
  static std::string Text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits for a file that a detached program writes.
  static bool WaitForFile(const fs::path& path, const std::string& expected) {
    // Gives up after about five seconds, 500 rounds of 10 ms. The probe renames its finished
    // out.tmp to out, so a reader never sees half of the lines.
    for (int i = 0; i < 500; ++i) {
      if (Text(path) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  fs::path folder_;
};

// A probe that writes its working folder and each argument on a line into
// "out" in its working folder.
const std::string kProbe = "pwd > out.tmp; for a in \"$@\"; do printf '%s\\n' \"$a\" >> out.tmp; done; mv out.tmp out";

TEST_F(ProgramStartTest, ArgumentsReachTheProgramVerbatimInItsWorkingFolder) {
  // A shell that got to interpret these would split, expand or drop them. The empty string must
  // still arrive as an argument and shows up as an empty line.
  const std::vector<std::string> tricky = {"two words", "$HOME;rm -rf x", "*", "'q'\"", ""};
  // After -c and the script, sh takes the next word as $0. "probe" fills that place, so "$@"
  // starts with the first tricky argument.
  std::vector<std::string> arguments = {"-c", kProbe, "probe"};
  arguments.insert(arguments.end(), tricky.begin(), tricky.end());
  std::string error;
  pid_t pid = 0;
  ASSERT_TRUE(StartProgram({"sh", arguments, (folder_ / "work dir").string()}, error, &pid)) << error;
  // A timeout yields no value; -1 stands for it because an exit code cannot be negative.
  EXPECT_EQ(WaitForProgram(pid, 10000).value_or(-1), 0);
  std::string expected = (folder_ / "work dir").string() + "\n";
  for (const auto& a : tricky) expected += a + "\n";
  EXPECT_EQ(Text(folder_ / "work dir" / "out"), expected);
}

TEST_F(ProgramStartTest, DetachedProgramRunsOnItsOwn) {
  std::string error;
  ASSERT_TRUE(StartProgram({"/bin/sh", {"-c", kProbe, "probe", "x"}, folder_.string()}, error)) << error;
  EXPECT_TRUE(WaitForFile(folder_ / "out", folder_.string() + "\nx\n"));
}

TEST_F(ProgramStartTest, ExitCodesAndSignalsAreReported) {
  std::string error;
  pid_t pid = 0;
  ASSERT_TRUE(StartProgram({"/bin/sh", {"-c", "exit 7"}, {}}, error, &pid)) << error;
  EXPECT_EQ(WaitForProgram(pid, 10000).value_or(-1), 7);
  ASSERT_TRUE(StartProgram({"/bin/sleep", {"30"}, {}}, error, &pid)) << error;
  // A wait that times out neither ends the program nor gives up its pid, so the same pid can be
  // signalled and waited for again.
  EXPECT_FALSE(WaitForProgram(pid, 50).has_value()) << "still running";
  ::kill(pid, SIGTERM);
  // Death by a signal is reported the way shells do it, as 128 plus the signal number; SIGTERM is
  // 15, which makes 143.
  EXPECT_EQ(WaitForProgram(pid, 10000).value_or(-1), 128 + SIGTERM);
}

TEST_F(ProgramStartTest, FailuresToStartAreResultsWithAReason) {
  const struct {
    StartRequest request;
    const char* reasonPart;
  } cases[] = {
      {{(folder_ / "missing").string(), {}, {}}, "No such file"},
      {{"no-such-program-tavrin", {}, {}}, "No such file"},
      {{"/bin/true", {}, (folder_ / "no folder").string()}, "cannot enter"},
      {{"", {}, {}}, "no program"},
  };
  for (const auto& c : cases) {
    // Both ways of starting must report the failure to the caller, although a detached start hands
    // back no pid that could be waited for.
    for (bool detached : {false, true}) {
      std::string error;
      pid_t pid = 0;
      EXPECT_FALSE(StartProgram(c.request, error, detached ? nullptr : &pid)) << c.request.program;
      EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
    }
  }
}

TEST_F(ProgramStartTest, DesktopEntryStartsItsProgramInItsPath) {
  DesktopEntry entry;
  entry.name = "Probe";
  // The probe script itself holds quotes, $, % and backslashes, so it only runs if writing and
  // reading the entry undo each other. "100% sure" needs its percent sign doubled in the file and
  // single again in the argument.
  entry.command = {"/bin/sh", "-c", kProbe, "probe", "100% sure", "a\\b"};
  entry.workingFolder = (folder_ / "work dir").string();
  const std::string link = (folder_ / "Probe.desktop").string();
  std::string error;
  ASSERT_TRUE(WriteDesktopEntry(link, entry, error)) << error;
  pid_t pid = 0;
  ASSERT_TRUE(StartDesktopEntry(link, error, &pid)) << error;
  EXPECT_EQ(WaitForProgram(pid, 10000).value_or(-1), 0);
  EXPECT_EQ(Text(folder_ / "work dir" / "out"), entry.workingFolder + "\n100% sure\na\\b\n");
}

}  // namespace
}  // namespace tavrin
