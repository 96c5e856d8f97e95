/*
 * Checks how commands are written to and read from desktop entry files. The Exec tests work on
 * strings alone, composing a value from arguments and parsing it back; the fixture tests create
 * real shortcuts in a temporary folder and read them with ReadDesktopEntry. Functions that fail
 * return an empty or false result and put the reason into the error string, which the assertions
 * print.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/DesktopEntry.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

TEST(DesktopEntryExec, ComposedValuesFollowTheQuotingRules) {
  // Escaping happens in two layers, first for the quoted argument and then for the string value.
  // One backslash in an argument thus becomes two and then four in the file; the C++ literal
  // doubles them once more to eight.
  const struct {
    Args command;
    const char* exec;
  } cases[] = {
      {{"/opt/t/Tavrin"}, "/opt/t/Tavrin"},
      {{"/opt/My Apps/File Transfer", "-x"}, "\"/opt/My Apps/File Transfer\" -x"},
      {{"/p", "50%"}, "/p 50%%"},
      {{"/p", "$HOME"}, "/p \"\\\\$HOME\""},       // \$ inside quotes, then \ escaped as a string
      {{"/p", "a\"b"}, "/p \"a\\\\\"b\""},
      {{"/p", "back\\slash"}, "/p \"back\\\\\\\\slash\""},
      {{"/p", ""}, "/p \"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeExecValue(c.command), c.exec) << c.exec;
    // Parsing must undo composing exactly. The substitute list holding "-" equals no command in
    // the table, so a failed parse shows up as a mismatch.
    EXPECT_EQ(ParseExecValue(c.exec).value_or(Args{"-"}), c.command) << c.exec;
  }
}

// Field codes such as %u are dropped without leaving an empty argument. The string escapes \s and
// \t are decoded before splitting, so they separate arguments like typed blanks. An unclosed
// quote, text directly after a closing quote, or a value without any argument gives no command.
TEST(DesktopEntryExec, ParsingWrittenByOthers) {
  const struct {
    const char* exec;
    std::optional<Args> command;
  } cases[] = {
      {"firefox %u", Args{"firefox"}},
      {"gimp-2.10 %U --new", Args{"gimp-2.10", "--new"}},
      {"\\s lead\\sand\\ttab", Args{"lead", "and", "tab"}},
      {"\"/a b/c\"", Args{"/a b/c"}},
      {"\"open", std::nullopt},
      {"\"a\"b", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseExecValue(c.exec), c.command) << c.exec;
}

class ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time from deleting each
    // other's folder.
    folder_ = fs::temp_directory_path() / ("tavrin-shortcut-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "F");
    std::ofstream(folder_ / "F" / "Tavrin") << "#!/bin/sh\n";
    fs::permissions(folder_ / "F" / "Tavrin", fs::perms::owner_all);
    std::ofstream(folder_ / "F" / "User Guide.html") << "<html></html>\n";
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ShortcutTest, ProgramsAreStartedAndDocumentsOpened) {
  const std::string F = (folder_ / "F").string();
  std::string error;
  // SetUp does not make the "menu" folder, so CreateShortcut has to. The entry's name is expected
  // to be the link's file name without its suffix.
  const std::string program = (folder_ / "menu" / "MobileTavrin.desktop").string();
  ASSERT_TRUE(CreateShortcut(F + "/Tavrin", program, F, {"--fast"}, "Carries tables to handhelds", error)) << error;
  auto entry = ReadDesktopEntry(program, error);
  ASSERT_TRUE(entry) << error;
  EXPECT_EQ(entry->name, "MobileTavrin");
  EXPECT_EQ(entry->comment, "Carries tables to handhelds");
  EXPECT_EQ(entry->workingFolder, F);
  EXPECT_EQ(entry->command, (Args{F + "/Tavrin", "--fast"}));
  EXPECT_FALSE(entry->icon.empty());
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR) << "desktop launchers must be executable";

  const std::string document = (folder_ / "menu" / "User Guide.desktop").string();
  ASSERT_TRUE(CreateShortcut(F + "/User Guide.html", document, F, {}, "", error)) << error;
  entry = ReadDesktopEntry(document, error);
  ASSERT_TRUE(entry) << error;
  EXPECT_EQ(entry->name, "User Guide");
  // A document cannot be run itself, so the command becomes xdg-open with the document as its
  // argument. The blank in the path must survive quoting and parsing as part of one argument.
  EXPECT_EQ(entry->command, (Args{"xdg-open", F + "/User Guide.html"}));
}

TEST_F(ShortcutTest, EntriesThatCannotBeStartedAreRefused) {
  const struct {
    const char* content;
    const char* reason;
  } cases[] = {
      {"[Desktop Entry]\nType=Link\nURL=file:///x\n", "not an application"},
      {"[Desktop Entry]\nType=Application\nName=x\n", "no valid Exec"},
      {"[Other Group]\nType=Application\nExec=/bin/true\n", "not an application"},
  };
  for (const auto& c : cases) {
    const std::string path = (folder_ / "e.desktop").string();
    // The temporary stream closes at the end of the statement, so the content is on disk before it
    // is read. In the last row the right keys stand under a foreign group and must not count.
    std::ofstream(path) << c.content;
    std::string error;
    EXPECT_FALSE(ReadDesktopEntry(path, error)) << c.content;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(ReadDesktopEntry((folder_ / "missing.desktop").string(), error));
}

}  // namespace
}  // namespace tavrin
