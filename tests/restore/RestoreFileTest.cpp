// Writing backup copies back into desktop files through our desktop-file
// driver: a dBase file opened by path (its .dbf rewritten, read back by an
// independent dBase reader), and a text folder, which is reopened from the
// folder in its connection text and whose table gets the backup's rows back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "desktop/db/ConnectText.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreIntoTable.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& relative) {
  const char* root = std::getenv("TAVRIN_FIXTURES");
  if (root == nullptr) return {};
  const std::string path = std::string(root) + "/" + relative;
  return fs::exists(path) ? path : std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The rows of a .dbf as the independent reader sees them, one line each.
std::string DbfRows(const std::string& path) {
  const std::string script =
      "import sys, dbfread\n"
      "for r in dbfread.DBF(sys.argv[1]):\n"
      "    print('|'.join(str(v) for v in r.values()))\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

TEST(RestoreFileTest, ADbaseFileOpenedByPathGetsItsRowsBack) {
  const std::string people = Fixture("dbf/dbfread/people.dbf");
  if (people.empty()) GTEST_SKIP() << "fixture dbf/dbfread/people.dbf not found under TAVRIN_FIXTURES";
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 (with python3-dbfread) is not installed";
  const std::string folder = test::FreshFolder("dbase");
  const std::string dbf = folder + "/people.dbf";
  fs::copy_file(people, dbf);
  const std::string original = DbfRows(dbf);
  ASSERT_EQ(original, "Alice|1987-03-01\nBob|1980-11-12\n");

  std::string backupPath = folder + "/../Backup_1_1_P_people.pdb";
  {
    CAppContext context;
    context.sourceIsDbase = 1;
    COdbcConnection connection(context);
    std::string error;
    ASSERT_EQ(connection.Connect(kOwnDataSourceName, kSourceDbase, GetFolderOfPath(dbf), "", "", &error), 1) << error;
    uint16_t kind = 0;
    ASSERT_EQ(test::MakeBackup(connection, context, "people", backupPath, &kind), "");
    EXPECT_EQ(kind, kSourceKindDbase);
    ASSERT_EQ(test::ExecuteAll(connection.GetConnectionHandle(),
                               {"DELETE FROM \"people\" WHERE NAME = 'Alice'",
                                "INSERT INTO \"people\" VALUES ('Carol', '2001-01-01')"}),
              "");
    connection.Disconnect();
  }
  ASSERT_EQ(DbfRows(dbf), "Bob|1980-11-12\nCarol|2001-01-01\n");

  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(backupPath));
  const SourceInformation source = backup.ReadSourceBlock().information;
  CAppContext context;
  CRestoreSourceHost host(context);
  ASSERT_EQ(ReopenBackupSource(host, source, {}), ReopenResult::Opened);
  ASSERT_TRUE(host.FetchContents(CurrentContentQuery(host, source), nullptr));
  EXPECT_EQ(host.GetActiveReader()->GetRowCount(), 2);
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source);
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_EQ(outcome.rows, 2);
  host.CloseSource();
  EXPECT_EQ(DbfRows(dbf), original);
}

TEST(RestoreFileTest, ATextFolderIsReopenedFromItsFolderAndItsTableGetsTheBackupsRows) {
  const std::string folder = test::FreshFolder("text");
  const std::string csv = folder + "/stock.csv";
  {
    std::ofstream out(csv);
    out << "Id,Name\n1,one\n2,two\n";
  }
  const std::string backupPath = test::CurrentFolder() + "/stock.pdb";
  {
    CAppContext context;
    COdbcConnection connection(context);
    std::string error;
    ASSERT_EQ(connection.Connect(kOwnDataSourceName, kSourceCsv, folder, "", "", &error), 1) << error;
    uint16_t kind = 0;
    ASSERT_EQ(test::MakeBackup(connection, context, "stock.csv", backupPath, &kind), "");
    EXPECT_EQ(kind, kSourceKindPlain);
    connection.Disconnect();
  }
  // The table changes after the backup was made.
  {
    std::ofstream out(csv, std::ios::trunc);
    out << "Id,Name\n9,nine\n";
  }
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(backupPath));
  const SourceInformation source = backup.ReadSourceBlock().information;
  // The stored text names the folder; its last letters are no extension.
  ASSERT_EQ(GetConnectDatabasePath(source.sourceText), folder);
  ASSERT_EQ(GetFileTypeFromExtension(GetConnectExtension(source.sourceText)), kSourceUnknownExtension);

  CAppContext context;
  CRestoreSourceHost host(context);
  ASSERT_EQ(ReopenBackupSource(host, source, {}), ReopenResult::Opened);
  EXPECT_EQ(host.Connection().GetFileType(), kSourceCsv);
  ASSERT_TRUE(host.FetchContents(CurrentContentQuery(host, source), nullptr));
  EXPECT_EQ(host.GetActiveReader()->GetRowCount(), 1);

  // The driver reports the folder writable and able to undo: no refusal,
  // no warning before the question.
  const RestoreTargetCheck check = CheckBeforeRestore(host, source);
  EXPECT_TRUE(check.possible) << check.refusal;
  EXPECT_TRUE(check.warning.empty()) << check.warning;
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source);
  EXPECT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_EQ(outcome.rows, 2);
  host.CloseSource();
  EXPECT_EQ(ReadAll(csv), "Id,Name\n1,one\n2,two\n");

  // A folder that is gone is not reopened, and nothing is said.
  fs::remove_all(folder);
  EXPECT_EQ(ReopenBackupSource(host, source, {}), ReopenResult::NothingToOpen);
  EXPECT_FALSE(host.SourceOpen());
}

// The source text comes from the device. One that is not exactly a form the
// program writes is refused before anything is opened, and whatever was open
// is closed, so a restore cannot go into another table.
TEST(RestoreFileTest, AnAccessFileTheDriverKeepsReadOnlyIsRefusedBeforeTheQuestion) {
  const std::string fixture = Fixture("mdb/jackcess/testV1997.mdb");
  if (fixture.empty()) GTEST_SKIP() << "fixture mdb/jackcess/testV1997.mdb not found under TAVRIN_FIXTURES";
  const std::string folder = test::FreshFolder("access");
  const std::string mdb = folder + "/test.mdb";
  fs::copy_file(fixture, mdb);
  const std::string before = ReadAll(mdb);
  CAppContext context;
  COdbcConnection connection(context);
  std::string error;
  ASSERT_EQ(connection.Connect(kOwnDataSourceName, kSourceAccess, mdb, "", "", &error), 1) << error;
  const std::vector<std::string> tables = connection.ListTables(false);
  ASSERT_FALSE(tables.empty());
  const std::string backupPath = folder + "/access.pdb";
  ASSERT_EQ(test::MakeBackup(connection, context, tables[0], backupPath), "");
  const RestoreTargetCheck check = CheckRestoreIntoTable(connection, tables[0]);
  EXPECT_FALSE(check.possible);
  EXPECT_NE(check.refusal.find("read-only"), std::string::npos) << check.refusal;
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(backupPath));
  const RestoreOutcome outcome = RestoreIntoTable(backup, connection, tables[0]);
  EXPECT_FALSE(outcome.restored);
  EXPECT_EQ(outcome.errorText, check.refusal);
  connection.Disconnect();
  EXPECT_EQ(ReadAll(mdb), before);
}

TEST(RestoreFileTest, AMalformedOrHostileSourceTextIsRefusedBeforeAnythingOpens) {
  const std::string folder = test::FreshFolder("keys");
  std::ofstream(folder + "/people.csv") << "Id\n1\n";
  CAppContext context;
  CRestoreSourceHost host(context);
  int logins = 0;
  const auto login = [&](std::string&, std::string&) { return ++logins, false; };
  const std::string evil = folder + "/evil.so";
  struct Case {
    std::string text;
    uint16_t kind;
  };
  const std::vector<Case> refused = {
      {"DSN=TAVRINDSN;DBQ=keys;UID=;PWD=", kSourceKindDbase},
      {"DSN=TAVRINDSN;DBQ=" + folder + "/../keys;UID=;PWD=", kSourceKindPlain},
      {"DSN=TAVRINDSN;DBQ=" + folder + ";UID=;PWD=secret", kSourceKindPlain},
      {"DSN=TAVRINDSN;DBQ=" + folder + ";UID=;PWD=;DRIVER=" + evil, kSourceKindPlain},
      {"DRIVER=" + evil + ";DSN=TAVRINDSN;DBQ=" + folder + ";UID=;PWD=", kSourceKindPlain},
      {"people.xls", kSourceKindPlain},
      {"/data/../etc/book.xls", kSourceKindPlain},
      {"TavrinMariaDB;DRIVER=" + evil, kSourceKindPlain},
      {"Own\n[Victim]\nDriver=" + evil, kSourceKindPlain},
      {std::string("Own\0x", 5), kSourceKindPlain},
      {"", kSourceKindPlain},
  };
  for (const Case& c : refused) {
    // Something open before the refusal is closed by it.
    SourceInformation good{"DSN=TAVRINDSN;DBQ=" + folder + ";UID=;PWD=", "people.csv", kSourceKindPlain};
    ASSERT_EQ(ReopenBackupSource(host, good, {}), ReopenResult::Opened);
    SourceInformation source{c.text, "people", c.kind};
    std::string error;
    EXPECT_EQ(ReopenBackupSource(host, source, login, &error), ReopenResult::Refused) << c.text;
    EXPECT_NE(error.find("nothing was opened or written"), std::string::npos) << error;
    EXPECT_FALSE(host.SourceOpen()) << c.text;
  }
  EXPECT_EQ(logins, 0);

  // Inside a well-formed text, a semicolon is part of the user name: it
  // reaches the driver as that name, never as a key.
  SourceInformation braced{"DSN=TAVRINDSN;DBQ=" + folder + ";UID=x;Driver=" + evil + ";PWD=", "people.csv",
                           kSourceKindPlain};
  ASSERT_EQ(ReopenBackupSource(host, braced, login), ReopenResult::Opened);
  ASSERT_TRUE(host.FetchContents(CurrentContentQuery(host, braced), nullptr));
  EXPECT_EQ(host.GetActiveReader()->GetRowCount(), 1);
  host.CloseSource(nullptr);
  const char* ini = std::getenv("ODBCINI");
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(ReadAll(ini).find("evil.so"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
