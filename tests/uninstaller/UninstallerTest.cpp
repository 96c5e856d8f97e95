/*
 * Installs into a test home with the real installation steps, then runs the uninstaller there and
 * checks what is removed, what stays and what the user is told. The fixture builds a source folder
 * W, installs from it into F and waits until the driver is registered, so each test starts from a
 * finished installation. A test then puts its own prompt in place before it calls RunUninstaller;
 * one test uses real message boxes instead of scripted answers. The results are read from the
 * folders, the driver list and the registry record that names the installed folder.
 */
#include <gtest/gtest.h>

#include "installer/InstallSteps.h"
#include "installer/InstallerApp.h"
#include "installer/InstallerStrings.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"
#include "platform/qt/QtPrompt.h"
#include "tests/installer/InstallerTestSupport.h"
#include "uninstaller/Uninstaller.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// The AppPath value under this key holds the installation folder. The uninstaller depends on it,
// as the test with altered records shows.
const char* kKey = "Software\\Microsoft\\MobileTavrinLink";

// An installation made by the real Installer steps with the shipped
// InstallerRes.rs, from a source folder that holds every file it lists, so
// that the Uninstaller's fixed lists are checked against what the Installer
// really installs.
class UninstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    const char* stage = std::getenv("TAVRIN_STAGE_DIR");
    if (stage == nullptr || !fs::exists(fs::path(stage) / "InstallerRes.rs")) {
      GTEST_SKIP() << "no staged InstallerRes.rs (TAVRIN_STAGE_DIR)";
    }
    W = home_.root / "W";
    fs::create_directories(W);
    fs::copy_file(fs::path(stage) / "InstallerRes.rs", W / "InstallerRes.rs");
    const std::string strings = (W / "InstallerRes.rs").string();
    // String 10 holds the number of files and the strings from 501 on hold their names: with 3
    // files the ids are 501, 502 and 503.
    const int files = InstallerNumber(ReadInstallerString(strings, 10));
    // With a count of zero the loop would write nothing and the tests would then check an empty
    // installation.
    ASSERT_GT(files, 0);
    for (int id = 501; id <= 500 + files; ++id) {
      const std::string name = ReadInstallerString(strings, static_cast<uint16_t>(id));
      // Placeholder text is enough, since these files are only copied and removed. The script
      // build.sh has to run, so the real one is copied over whatever stands there.
      WriteText(W / name, "file " + name + "\n");
    }
    // The translated files are counted by string 11 and named from 601 on, here counted from 0.
    const int translated = InstallerNumber(ReadInstallerString(strings, 11));
    for (int k = 0; k < translated; ++k) WriteText(W / ReadInstallerString(strings, 601 + k), "translated\n");
    WriteText(W / "File Transfer", "transfer\n");
    // The real post-install script, so that its driver registration is undone.
    fs::copy_file(fs::path(stage) / "build.sh", W / "build.sh", fs::copy_options::overwrite_existing);

    CInstallerApp app(W.string());
    // The folder's last part is string 102, read through the application from the shipped strings
    // and not repeated here.
    F = home_.home / ".local/opt" / app.GetInstallerString(102);
    CScriptedPrompt installPrompt;
    installPrompt.messageAnswers = {PromptAnswer::Yes};
    {
      CPromptGuard guard(installPrompt);
      // The guard lives only in this block, so the installer's prompt is gone before a test sets
      // up its own.
      const InstallOutcome outcome = RunInstallation(app, F.string());
      ASSERT_TRUE(outcome.allCopied) << installPrompt.MessageTexts()[0];
    }
    // The driver's section may appear after RunInstallation has returned. Without waiting, a test
    // could read or extend the list while the script is still writing it.
    ASSERT_TRUE(WaitForSettledFile(home_.home / ".odbcinst.ini", "[Microsoft Text Driver (*.txt; *.csv)]"))
        << "the post-install script registers the driver";
  }

  CTestHome home_;
  fs::path W, F;
};

TEST_F(UninstallerTest, RemovesExactlyWhatWasInstalledAndASecondRunFindsNothing) {
  // There must be shortcuts to begin with, or their absence at the end would prove nothing.
  ASSERT_FALSE(FilesBelow(home_.desktop).empty());
  ASSERT_FALSE(FilesBelow(home_.menu).empty());
  // What the user added: files of their own, a non-empty images folder, other
  // shortcuts and another ODBC driver.
  WriteText(F / "notes.txt", "mine");
  WriteText(F / "images/logo.png", "png");
  WriteText(home_.desktop / "Other.desktop", "[Desktop Entry]\n");
  WriteText(home_.menu / "other.desktop", "[Desktop Entry]\n");
  const std::string otherDriver = "[SQLite3]\nDriver=/usr/lib/libsqlite3odbc.so\n";
  // The foreign driver is put in front of the installed section, so removing that section must
  // leave the text before it exactly as it was.
  WriteText(home_.home / ".odbcinst.ini", otherDriver + ReadText(home_.home / ".odbcinst.ini"));

  CScriptedPrompt prompt;
  CPromptGuard guard(prompt);
  prompt.messageAnswers = {PromptAnswer::Yes};
  EXPECT_EQ(RunUninstaller(), 0);
  // One question and one closing message. Only the question has a scripted answer.
  ASSERT_EQ(prompt.asked.size(), 2u);
  EXPECT_EQ(prompt.asked[0].text,
            "This action will UnInstall Mobile Tavrin from your desktop machine.\n\nDo you want to continue?");
  EXPECT_EQ(prompt.asked[0].caption, "Mobile Tavrin Uninstaller");
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Question);
  EXPECT_EQ(prompt.asked[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(prompt.asked[1].text, "Mobile Tavrin UnInstalled.");
  EXPECT_EQ(prompt.asked[1].caption, "Mobile Tavrin");
  EXPECT_EQ(prompt.asked[1].icon, PromptIcon::Information);

  // The images folder stays because the user's logo is in it; an installed file that was missed
  // would show up as an extra entry.
  EXPECT_EQ(FilesBelow(F), (std::vector<std::string>{"images/", "images/logo.png", "notes.txt"}));
  EXPECT_EQ(FilesBelow(home_.desktop), std::vector<std::string>{"Other.desktop"});
  EXPECT_EQ(FilesBelow(home_.menu), std::vector<std::string>{"other.desktop"});
  EXPECT_FALSE(CRegistry().KeyExists(kKey));
  const std::string drivers = ReadText(home_.home / ".odbcinst.ini");
  EXPECT_EQ(drivers.find("Microsoft"), std::string::npos) << drivers;
  EXPECT_NE(drivers.find(otherDriver), std::string::npos) << drivers;

  // The record is emptied so that the indexes below count from the second run.
  prompt.asked.clear();
  prompt.messageAnswers = {PromptAnswer::Yes};
  // Finding no installation is reported to the user, but the exit code is still 0.
  EXPECT_EQ(RunUninstaller(), 0);
  ASSERT_EQ(prompt.asked.size(), 2u);
  EXPECT_EQ(prompt.asked[1].text, "Could not found Mobile Tavrin on your machine!");
  EXPECT_EQ(prompt.asked[1].caption, "Mobile Tavrin UnInstaller");
  EXPECT_EQ(prompt.asked[1].icon, PromptIcon::Error);
}

// What the program and the post-install script leave in the home folder:
// the session-bus service file and the driver list. On a home that held
// neither before, nothing of them is left; a second registration (the
// script run twice raises odbcinst's usage count) is undone as well.
TEST_F(UninstallerTest, LeavesNoDriverListOrBusServiceBehind) {
  const fs::path service = home_.home / ".local/share/dbus-1/services/org.tavrin.Application.service";
  // The service starts a program directly inside F, which marks it as belonging to this
  // installation.
  WriteText(service, "[D-BUS Service]\nName=org.tavrin.Application\nExec=\"" + (F / "MobileTavrin").string() +
                         "\" -Automation\n");
  // The installation has run the script once already, so this second run raises the usage count to
  // 2. Taking back a single registration would then leave the driver listed.
  ASSERT_EQ(std::system(("cd '" + F.string() + "' && /bin/sh ./build.sh").c_str()), 0);
  ASSERT_NE(ReadText(home_.home / ".odbcinst.ini").find("UsageCount=2"), std::string::npos)
      << ReadText(home_.home / ".odbcinst.ini");
  CScriptedPrompt prompt;
  CPromptGuard guard(prompt);
  prompt.messageAnswers = {PromptAnswer::Yes};
  EXPECT_EQ(RunUninstaller(), 0);
  // The driver's section was the only one in the list, so the file itself goes and does not stay
  // behind empty.
  EXPECT_FALSE(fs::exists(home_.home / ".odbcinst.ini")) << ReadText(home_.home / ".odbcinst.ini");
  EXPECT_FALSE(fs::exists(service));
}

TEST_F(UninstallerTest, AnotherInstallationsBusServiceStays) {
  const fs::path service = home_.home / ".local/share/dbus-1/services/org.tavrin.Application.service";
  // One program lies outside F, the other in a folder below it. The second shows that a path
  // merely beginning with F is not enough for the service to count as this installation's.
  for (const fs::path& program : {home_.root / "elsewhere" / "Tavrin", F / "sub" / "Tavrin"}) {
    const std::string text =
        "[D-BUS Service]\nName=org.tavrin.Application\nExec=\"" + program.string() + "\" -Automation\n";
    WriteText(service, text);
    // The two steps are called directly, so no prompt is needed and the installation stays in
    // place for the second pass.
    UnregisterOdbcDriver(F.string());
    RemoveAutomationRegistration(F.string());
    EXPECT_EQ(ReadText(service), text) << program;
  }
}

TEST_F(UninstallerTest, EmptyImagesFolderGoesWithTheInstallation) {
  // The folder is created without content, in contrast to the images folder with a logo in the
  // first test.
  fs::create_directories(F / "images");
  CScriptedPrompt prompt;
  CPromptGuard guard(prompt);
  EXPECT_EQ(RunUninstaller(), 0);
  EXPECT_TRUE(FilesBelow(F).empty());
  // Everything inside is gone, but F itself is not removed.
  EXPECT_TRUE(fs::exists(F)) << "the installation folder itself stays";
}

TEST_F(UninstallerTest, AnsweringNoChangesNothing) {
  const auto before = FilesBelow(home_.root);
  // FilesBelow compares names only, so the content of the driver list is kept separately.
  const std::string drivers = ReadText(home_.home / ".odbcinst.ini");
  CScriptedPrompt prompt;
  CPromptGuard guard(prompt);
  prompt.messageAnswers = {PromptAnswer::No};
  EXPECT_EQ(RunUninstaller(), 0);
  EXPECT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(FilesBelow(home_.root), before);
  EXPECT_EQ(ReadText(home_.home / ".odbcinst.ini"), drivers);
  // The record must survive as well, or a later run could not find the installation.
  EXPECT_TRUE(CRegistry().ReadString(kKey, "AppPath"));
}

TEST_F(UninstallerTest, RecordedFolderThatClimbsOutIsNotTouched) {
  // A record that names the installation through "..": the files there stay.
  for (const std::string& recorded : {(F / ".." / F.filename()).string(), F.filename().string()}) {
    // Each pass overwrites the record that the installer wrote.
    ASSERT_TRUE(CRegistry().WriteString(kKey, "AppPath", recorded));
    const auto before = FilesBelow(home_.root);
    CScriptedPrompt prompt;
    CPromptGuard guard(prompt);
    EXPECT_EQ(RunUninstaller(), 0);
    // The last message is the one that counts, whatever was asked before it.
    EXPECT_EQ(prompt.MessageTexts().back(), "Could not found Mobile Tavrin on your machine!") << recorded;
    EXPECT_EQ(FilesBelow(home_.root), before) << recorded;
    // The record is left alone too, so a refused run changes neither files nor registry.
    EXPECT_TRUE(CRegistry().KeyExists(kKey));
  }
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

TEST_F(UninstallerTest, RealMessageBoxes) {
  CQtPrompt prompt;
  CPromptGuard guard(prompt);
  // Must exist before RunUninstaller, which would otherwise wait at the first message box for a
  // user.
  CDialogAnswerer answerer;
  EXPECT_EQ(RunUninstaller(), 0);
  // Each entry is the caption, a colon and the text of one box, in the order shown, so this also
  // checks that the question comes before the result.
  EXPECT_EQ(answerer.messages,
            (std::vector<std::string>{"Mobile Tavrin Uninstaller: This action will UnInstall Mobile Tavrin from your "
                                      "desktop machine.\n\nDo you want to continue?",
                                      "Mobile Tavrin: Mobile Tavrin UnInstalled."}));
  EXPECT_FALSE(fs::exists(F / "Resources.rs"));
}

}  // namespace
}  // namespace tavrin
