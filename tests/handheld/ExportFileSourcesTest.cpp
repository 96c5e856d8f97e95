// The staged tavrin-cli on desktop files as users run it: many exports at
// once without touching each other or the user's ODBC configuration, stored
// locations that are full paths, a machine where nothing is registered, and
// special files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/SourceBlock.h"
#include "tests/handheld/CliSupport.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Fixture(const std::string& relative) {
  const char* root = std::getenv("TAVRIN_FIXTURES");
  const std::string path = root ? std::string(root) + "/" + relative : std::string();
  return !path.empty() && fs::exists(path) ? path : std::string();
}

// The first column of every row of a handheld file, as "show" prints it.
std::vector<std::string> FirstColumn(const std::string& pdb) {
  std::vector<std::string> values;
  const auto rows = test::ShowRows(RunCli({"show", pdb}).out);
  for (size_t i = 1; i < rows.size(); ++i) values.push_back(rows[i].empty() ? std::string() : rows[i][0]);
  return values;
}

std::string StoredSourceText(const std::string& pdb) {
  CPdbTableFile file;
  if (!file.Open(pdb)) return "(cannot open " + pdb + ")";
  return file.ReadSourceBlock().information.sourceText;
}

class ExportFileSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(test::StageDir() + "/tavrin-cli")) GTEST_SKIP() << "the staged tavrin-cli is not built";
    folder_ = test::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // A folder with one table t.csv whose rows are prefix0 .. prefix(n-1).
  std::string CsvFolder(const std::string& name, const std::string& prefix, int rows) {
    const std::string folder = folder_ + "/" + name;
    fs::create_directories(folder);
    std::ofstream out(folder + "/t.csv");
    out << "Value,Number\n";
    for (int i = 0; i < rows; ++i) out << prefix << i << "," << i << "\n";
    return folder;
  }

  std::string folder_;
};

// Twenty exports at once, of two folders whose tables have the same name:
// each file holds its own folder's rows and names its own folder, and a data
// source the user wrote before is still there, byte for byte.
TEST_F(ExportFileSourcesTest, ParallelExportsKeepTheirOwnRowsAndLeaveTheUsersSourcesAlone) {
  test::AddUserDataSource("UsersOwnSource", "Driver=SQLite3\nDatabase=/home/ann/own.db\nDescription=mine\n");
  const std::string iniBefore = ReadAll(std::getenv("ODBCINI"));
  ASSERT_FALSE(iniBefore.empty());
  const std::vector<std::string> folders = {CsvFolder("alpha", "a", 40), CsvFolder("beta", "b", 25)};

  constexpr int kExports = 20;
  std::vector<test::CommandResult> results(kExports);
  std::vector<std::thread> runs;
  for (int i = 0; i < kExports; ++i) {
    runs.emplace_back([&, i] {
      const std::string out = folder_ + "/out" + std::to_string(i) + ".pdb";
      results[i] = RunCli({"export", folders[i % 2] + "/t.csv", "--table", "t.csv", "-o", out, "--edition", "3"});
    });
  }
  for (std::thread& run : runs) run.join();

  for (int i = 0; i < kExports; ++i) {
    ASSERT_EQ(results[i].exitCode, 0) << i << ": " << results[i].err;
    const std::string out = folder_ + "/out" + std::to_string(i) + ".pdb";
    const int rows = i % 2 == 0 ? 40 : 25;
    std::vector<std::string> expected;
    for (int r = 0; r < rows; ++r) expected.push_back((i % 2 == 0 ? "a" : "b") + std::to_string(r));
    EXPECT_EQ(FirstColumn(out), expected) << out;
    EXPECT_EQ(StoredSourceText(out), "DSN=TAVRINDSN;DBQ=" + folders[i % 2] + ";UID=;PWD=") << out;
  }
  EXPECT_EQ(ReadAll(std::getenv("ODBCINI")), iniBefore);
}

// A source named by a relative path is stored by its full path, so a
// restore run from another folder writes back into the same table.
TEST_F(ExportFileSourcesTest, ARelativeSourceIsStoredByItsFullPath) {
  const std::string data = CsvFolder("data", "r", 3);
  const std::string out = folder_ + "/relative.pdb";
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  const test::CommandResult exported = RunCli({"export", "./data/../data/t.csv", "--table", "t.csv", "-o", out});
  fs::current_path(before);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(StoredSourceText(out), "DSN=TAVRINDSN;DBQ=" + data + ";UID=;PWD=");
}

// A backup whose source text names its folder by a relative path (as older
// command lines stored it) or carries keys of its own is refused by restore
// with a message, and the table stays as it was.
TEST_F(ExportFileSourcesTest, RestoreRefusesAHostileOrRelativeSourceText) {
  const std::string data = CsvFolder("data", "r", 3);
  CAppContext context;
  COdbcConnection connection(context);
  std::string error;
  ASSERT_EQ(connection.Connect(kOwnDataSourceName, kSourceCsv, data, "", "", &error), 1) << error;
  COdbcTableReader rows(context);
  context.edition = 3;
  context.currentSql = "Select * from \"t.csv\"";
  context.currentTableName = "t.csv";
  const std::string before = ReadAll(data + "/t.csv");
  for (const std::string& text : {std::string("DSN=TAVRINDSN;DBQ=data;UID=;PWD="),
                                  "DSN=TAVRINDSN;DBQ=" + data + ";UID=;PWD=;DRIVER=/tmp/evil.so"}) {
    const std::string backup = folder_ + "/hostile.pdb";
    ASSERT_EQ(rows.Open(connection.GetConnectionHandle(), context.currentSql), 1);
    GenerationSource source;
    source.sourceText = text;
    GenerationReport report;
    ASSERT_TRUE(GenerateDatabase(rows, backup, "t", context, source, {}, report)) << report.errorText;
    ASSERT_EQ(report.sourceKind, kSourceKindPlain);
    rows.Close();
    const test::CommandResult restored = RunCli({"restore", backup});
    EXPECT_EQ(restored.exitCode, 1) << text;
    EXPECT_NE(restored.err.find("nothing was opened or written"), std::string::npos) << restored.err;
  }
  EXPECT_EQ(ReadAll(data + "/t.csv"), before);
}

// Pipes named like desktop or handheld files are refused at once: none of
// these may wait for a writer that never comes (the test's time-out would
// end it).
TEST_F(ExportFileSourcesTest, PipesAreRefusedAtOnce) {
  for (const char* name : {"fifo.csv", "fifo.dbf", "fifo.mdb", "fifo.xls", "fifo.pdb"}) {
    ASSERT_EQ(::mkfifo((folder_ + "/" + name).c_str(), 0600), 0) << name;
  }
  for (const char* name : {"fifo.csv", "fifo.dbf", "fifo.mdb", "fifo.xls"}) {
    const test::CommandResult exported =
        RunCli({"export", folder_ + "/" + name, "--table", "fifo", "-o", folder_ + "/out.pdb"});
    EXPECT_EQ(exported.exitCode, 1) << name;
    EXPECT_NE(exported.err.find("not a regular file"), std::string::npos) << exported.err;
  }
  const test::CommandResult automation =
      RunCli({"export", folder_ + "/fifo.xls", "--automation", "--table", "Sheet1", "-o", folder_ + "/out.pdb"});
  EXPECT_EQ(automation.exitCode, 1);
  EXPECT_NE(automation.err.find("not a regular file"), std::string::npos) << automation.err;
  // A pipe inside a text folder is a table that cannot be read, not a hang.
  CsvFolder(".", "x", 1);
  const test::CommandResult inFolder =
      RunCli({"export", folder_ + "/t.csv", "--table", "fifo.csv", "-o", folder_ + "/out.pdb"});
  EXPECT_EQ(inFolder.exitCode, 1);
  EXPECT_NE(inFolder.err.find("not a regular file"), std::string::npos) << inFolder.err;
  for (const char* command : {"show", "dump", "restore"}) {
    EXPECT_EQ(RunCli({command, folder_ + "/fifo.pdb"}).exitCode, 1) << command;
  }
  EXPECT_FALSE(fs::exists(folder_ + "/out.pdb"));
}

// A machine where no ODBC driver is registered: the staged program finds the
// desktop-file driver beside itself, for every kind of desktop file. A copy
// of the program without the driver beside it says what is missing and how
// to fix it.
TEST_F(ExportFileSourcesTest, OnAMachineWithNothingRegisteredFilesOpenThroughTheDriverBesideTheProgram) {
  const std::string config = folder_ + "/empty-odbc";
  fs::create_directories(config);
  std::ofstream(config + "/odbcinst.ini") << "";
  std::ofstream(config + "/odbc.ini") << "";
  struct Source {
    std::string file, table;
  };
  std::vector<Source> sources = {{CsvFolder("text", "t", 2) + "/t.csv", "t.csv"}};
  if (const std::string dbf = Fixture("dbf/dbfread/people.dbf"); !dbf.empty()) {
    fs::create_directories(folder_ + "/dbase");
    fs::copy_file(dbf, folder_ + "/dbase/people.dbf");
    sources.push_back({folder_ + "/dbase/people.dbf", "people"});
  }
  if (const std::string mdb = Fixture("mdb/jackcess/queryTestV1997.mdb"); !mdb.empty())
    sources.push_back({mdb, "Table1"});
  if (const std::string xls = Fixture("xls/xlrd/namesdemo.xls"); !xls.empty()) sources.push_back({xls, "Sheet1$"});

  // The environment is read when each child starts; no thread runs here.
  const std::string sysIni = std::getenv("ODBCSYSINI");
  const std::string userIni = std::getenv("ODBCINI");
  ::setenv("ODBCSYSINI", config.c_str(), 1);
  ::setenv("ODBCINI", (config + "/odbc.ini").c_str(), 1);
  std::vector<test::CommandResult> results;
  for (const Source& source : sources) {
    results.push_back(RunCli({"export", source.file, "--table", source.table, "-o", folder_ + "/fresh.pdb"}));
  }
  const std::string lonely = folder_ + "/lonely";
  fs::create_directories(lonely);
  // The program with the connectivity library it is linked with (for send),
  // and without our driver.
  for (const char* part : {"tavrin-cli", "ConnAPI.so"}) fs::copy_file(test::StageDir() + "/" + part, lonely + "/" + part);
  const test::CommandResult missing = test::RunProgram(
      {lonely + "/tavrin-cli", "export", sources[0].file, "--table", "t.csv", "-o", folder_ + "/none.pdb"});
  ::setenv("ODBCSYSINI", sysIni.c_str(), 1);
  ::setenv("ODBCINI", userIni.c_str(), 1);

  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(results[i].exitCode, 0) << sources[i].file << ": " << results[i].err;
  }
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("desktop-file ODBC driver cannot be found"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("register-odbc-driver.sh"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find("IM002"), std::string::npos) << missing.err;
  EXPECT_EQ(ReadAll(config + "/odbcinst.ini"), "");
  EXPECT_EQ(ReadAll(config + "/odbc.ini"), "");
}

}  // namespace
}  // namespace tavrin
