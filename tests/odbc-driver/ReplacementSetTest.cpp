// Putting a table's new files in place: when the table file cannot be
// replaced after its memo file was, the old memo file comes back, so the
// table never points into a memo file that is not its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "odbc-driver/ReplacementFile.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Checks on real files that a set of replacements takes effect as a whole or not at all. Each test
// writes old files, prepares new contents with CReplacementFile::Write, hands them to a
// CReplacementSet and looks at the folder after Commit. The memo file goes into the set before the
// table file, and the failing case depends on that order.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// A file that cannot be opened reads as an empty string, so whether it exists has to be checked
// separately.
std::string Read(const fs::path& path) {
  std::ostringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}
bool TemporariesLeft(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tavrin-") != std::string::npos) return true;
  return false;
}

TEST(ReplacementSet, AFailedTableFilePutsTheMemoFileBack) {
  // Undoing differs between the two cases: a replaced memo file must get its old contents back,
  // while a new one must disappear.
  for (bool memoExisted : {true, false}) {
    SCOPED_TRACE(memoExisted ? "memo file replaced" : "memo file new");
    fs::path folder = fs::current_path() / "data" / "replacement-set";
    // The folder has a fixed name, so leftovers of the previous pass or run must go first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path memo = folder / "t.dbt", table = folder / "t.dbf";
    if (memoExisted) Write(memo, "old memo");
    Write(table, "old table");
    std::string error;
    {
      std::vector<std::unique_ptr<CReplacementFile>> files;
      files.push_back(CReplacementFile::Write(memo.string(), "new memo", 0644, error));
      files.push_back(CReplacementFile::Write(table.string(), "new table", 0644, error));
      ASSERT_TRUE(files[0] && files[1]) << error;
      CReplacementSet set(std::move(files));
      // Something takes the table file's place that a rename cannot replace.
      fs::remove(table);
      // A directory with something in it cannot be replaced by renaming a file onto it, so the
      // second step of the commit fails. It is made only after both new files were prepared.
      fs::create_directories(table / "in-the-way");
      EXPECT_FALSE(set.Commit(error));
      EXPECT_NE(error.find("t.dbf"), std::string::npos) << error;
    }
    // Checked after the block has ended, so the set's destructor has already run.
    EXPECT_EQ(fs::exists(memo), memoExisted);
    if (memoExisted) {
      EXPECT_EQ(Read(memo), "old memo");
    }
    EXPECT_FALSE(TemporariesLeft(folder));
  }
}

TEST(ReplacementSet, ACommitPutsEveryFileInPlaceAndLeavesNothingBehind) {
  fs::path folder = fs::current_path() / "data" / "replacement-ok";
  fs::remove_all(folder);
  fs::create_directories(folder);
  Write(folder / "t.dbt", "old memo");
  Write(folder / "t.dbf", "old table");
  std::string error;
  std::vector<std::unique_ptr<CReplacementFile>> files;
  files.push_back(CReplacementFile::Write((folder / "t.dbt").string(), "new memo", 0600, error));
  files.push_back(CReplacementFile::Write((folder / "t.dbf").string(), "new table", 0600, error));
  CReplacementSet set(std::move(files));
  ASSERT_TRUE(set.Commit(error)) << error;
  EXPECT_EQ(Read(folder / "t.dbt"), "new memo");
  EXPECT_EQ(Read(folder / "t.dbf"), "new table");
  EXPECT_EQ(fs::status(folder / "t.dbf").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The set is still alive here, so the temporaries must be gone through Commit itself and not
  // through the destructor.
  EXPECT_FALSE(TemporariesLeft(folder));
}

}  // namespace
}  // namespace tavrin
