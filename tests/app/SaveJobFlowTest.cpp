// File, Save Job As: the window's current choice written as a job that
// tavrin-cli runs headless to the same database as Save As, the password
// never written, and the choices a job cannot hold refused.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "desktop/handheld/ExportJob.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte, which the comparisons by offset below rely on. A file that cannot
// be opened reads as an empty string, just like an empty file, so the tests check that a database
// exists, or that the run returned 0, before they compare contents.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program (no shell) with its output and errors into outputPath;
// its exit status.
int RunLogged(const std::vector<std::string>& arguments, const std::string& outputPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they were added: output is first opened onto
  // the log, then errors are made a copy of it. The other way round, errors would still go to the
  // test's own output.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  // The pointers borrow the strings in arguments, which outlive the call. The null pointer added
  // after them ends the list, as posix_spawn requires.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // argv[0] is both the program's path and its first argument, and PATH is not searched, so
  // arguments must not be empty and should start with a full path. Failure comes back as a nonzero
  // return value.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // Waits for the child to end, so the log is complete when the caller reads it.
  waitpid(pid, &status, 0);
  // An exit status lies between 0 and 255, so -1 cannot be mistaken for one; it stands for a
  // program that did not start or was ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveJobFlow, AJobSavedFromTheWindowRunsHeadlessToTheSameBytesAsSaveAs) {
  if (!fs::exists(StageDir() + "/tavrin-cli")) GTEST_SKIP() << "the staged tavrin-cli is not built";
  const std::string data = MakeFolder("job-data");
  WriteFile(data + "/items.csv", "ID,Label\n1,one\n2,two\n3,three\n");
  const std::string out = MakeFolder("job-out");
  CAppFixture fx(3, "job-work");
  fx.prompt.pathAnswers.push_back(data + "/items.csv");
  fx.window->OnBrowse();
  ASSERT_TRUE(fx.app.sourceOpen) << testing::PrintToString(fx.prompt.MessageTexts());
  // ID < 3 keeps two of the three rows; with two fields that makes the 4 cells the headless run
  // must report as checked. The line break inside the query shows that a job gives back a query of
  // several lines unchanged.
  fx.Control<QPlainTextEdit>(kIdQueryEdit)
      ->setPlainText(QStringLiteral("Select * from \"items.csv\" where ID < 3\n Order By ID DESC"));
  fx.window->Preview();
  ASSERT_NE(fx.app.GetActiveReader(), nullptr) << testing::PrintToString(fx.prompt.MessageTexts());
  fx.Control<QLineEdit>(kIdNameEdit)->setText(QStringLiteral("Morning Items"));

  fx.prompt.asked.clear();
  fx.prompt.pathAnswers.push_back(out + "/saved.pdb");
  fx.window->OnSaveAs();
  ASSERT_TRUE(fs::exists(out + "/saved.pdb")) << testing::PrintToString(fx.prompt.MessageTexts());
  // The path is answered without an extension; the job is expected at morning.job.
  fx.prompt.pathAnswers.push_back(out + "/morning");
  fx.window->OnSaveJobAs();
  const std::string jobPath = out + "/morning.job";
  ASSERT_TRUE(fs::exists(jobPath)) << testing::PrintToString(fx.prompt.MessageTexts());
  EXPECT_EQ(fs::status(jobPath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  ExportJob job;
  std::string error;
  ASSERT_TRUE(ReadExportJob(jobPath, job, error)) << error << "\n" << ReadAll(jobPath);
  // The job holds the normalized path, so the expected one is normalized too before the texts are
  // compared.
  EXPECT_EQ(job.source, fs::path(data + "/items.csv").lexically_normal().string());
  EXPECT_EQ(job.sql, "Select * from \"items.csv\" where ID < 3\n Order By ID DESC");
  EXPECT_EQ(job.name, "Morning Items");
  EXPECT_EQ(job.edition, 3);
  // The output is named after the database name, not after saved.pdb, so the headless run leaves
  // the file of Save As in place for the comparison.
  EXPECT_EQ(job.output, out + "/Morning Items.pdb");
  EXPECT_TRUE(job.check);
  EXPECT_EQ(ReadAll(jobPath).find("password ="), std::string::npos);

  // Run headless, from another folder.
  const std::string log = out + "/run.log";
  ASSERT_EQ(RunLogged({StageDir() + "/tavrin-cli", "run", jobPath}, log), 0) << ReadAll(log);
  EXPECT_NE(ReadAll(log).find("checked: 2 rows, 2 fields, 4 of 4 cells equal, 0 differences\n"), std::string::npos)
      << ReadAll(log);
  const std::string saved = ReadAll(out + "/saved.pdb");
  const std::string headless = ReadAll(out + "/Morning Items.pdb");
  ASSERT_EQ(headless.size(), saved.size());
  // The same bytes, but for the header's creation and modification times.
  EXPECT_EQ(headless.substr(0, 36), saved.substr(0, 36));
  // The two times take the eight bytes 36 to 43, so the comparison resumes at 44.
  EXPECT_EQ(headless.substr(44), saved.substr(44));
}

// tavrin-cli export --table gives what ticking the table with all its
// fields and Save As give, for a name that needs its quote doubled.
TEST(SaveJobFlow, ExportOfATableIsTheFileOfTickingItAndSavingIt) {
  if (!fs::exists(StageDir() + "/tavrin-cli")) GTEST_SKIP() << "the staged tavrin-cli is not built";
  const std::string data = MakeFolder("compose-data");
  // In a quoted SQL name this becomes "stock ""list"".csv". RunLogged uses no shell, so the quotes
  // in the path and table name reach tavrin-cli untouched.
  const std::string source = data + "/stock \"list\".csv";
  WriteFile(source, "ID,Label\n1,one\n2,two\n");
  const std::string out = MakeFolder("compose-out");
  CAppFixture fx(3, "compose-work");
  fx.prompt.pathAnswers.push_back(source);
  fx.window->OnBrowse();
  ASSERT_TRUE(fx.app.sourceOpen) << testing::PrintToString(fx.prompt.MessageTexts());
  auto* tables = fx.Control<CCheckList>(kIdTableList);
  ASSERT_EQ(tables->topLevelItemCount(), 1);
  // Taken from the list rather than spelled out, so that --table gets exactly the name the window
  // shows.
  const std::string table = tables->topLevelItem(0)->text(0).toStdString();
  tables->ClickRow(0);
  // The click is acted on through a timer, so the reader is looked at only once that timer has
  // stopped.
  ASSERT_TRUE(WaitUntil([&] { return !fx.window->TableTimer().isActive(); }));
  ASSERT_NE(fx.app.GetActiveReader(), nullptr) << testing::PrintToString(fx.prompt.MessageTexts());
  // Must equal the --name given below: the database name lies at the start of the header, within
  // the first 36 bytes compared.
  fx.Control<QLineEdit>(kIdNameEdit)->setText(QStringLiteral("Stock"));
  fx.prompt.pathAnswers.push_back(out + "/saved.pdb");
  fx.window->OnSaveAs();
  ASSERT_TRUE(fs::exists(out + "/saved.pdb")) << testing::PrintToString(fx.prompt.MessageTexts());

  const std::string log = out + "/export.log";
  ASSERT_EQ(RunLogged({StageDir() + "/tavrin-cli", "export", source, "--table", table, "-o", out + "/cli.pdb",
                       "--name", "Stock"},
                      log),
            0)
      << ReadAll(log);
  const std::string saved = ReadAll(out + "/saved.pdb");
  const std::string exported = ReadAll(out + "/cli.pdb");
  ASSERT_EQ(exported.size(), saved.size());
  // The same bytes, but for the header's creation and modification times.
  EXPECT_EQ(exported.substr(0, 36), saved.substr(0, 36));
  EXPECT_EQ(exported.substr(44), saved.substr(44));
}

TEST(SaveJobFlow, ChoicesAJobCannotHoldAreRefused) {
  CAppFixture fx(3, "job-refused");
  fx.window->OnSaveJobAs();
  ASSERT_EQ(fx.prompt.asked.size(), 1u) << "nothing is open: a message, no file dialog";
  const std::string data = MakeFolder("job-refused-data");
  WriteFile(data + "/items.csv", "ID\n1\n");
  fx.prompt.pathAnswers.push_back(data + "/items.csv");
  fx.window->OnBrowse();
  fx.Control<QPlainTextEdit>(kIdQueryEdit)->setPlainText(QStringLiteral("Select * from \"items.csv\""));
  fx.window->Preview();
  // The name becomes part of the output's file name, as "Morning Items" does above, so a '/' in it
  // would lead to another folder.
  fx.Control<QLineEdit>(kIdNameEdit)->setText(QStringLiteral("../up"));
  // Drops whatever was asked so far, so that the count below covers this one call.
  fx.prompt.asked.clear();
  fx.window->OnSaveJobAs();
  // Refused before the file dialog opens: the message is all that is asked.
  ASSERT_EQ(fx.prompt.asked.size(), 1u);
  EXPECT_NE(fx.prompt.asked[0].text.find("must not hold '/'"), std::string::npos) << fx.prompt.asked[0].text;
}

}  // namespace
}  // namespace tavrin::test
