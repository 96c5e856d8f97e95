/*
 * Runs the installer as a user would and looks at what it leaves behind. The fixture fills a
 * source folder with program files and keeps the installer's strings as a list of numbered
 * records, which WriteStrings turns into InstallerRes.rs. CInstallerApp is then created on that
 * folder and CInstallWizard leads through the pages, while a scripted prompt answers the
 * questions. Records have to be changed before WriteStrings, and the strings written before the
 * app is created. The last test uses real message boxes instead of the script.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "installer/InstallSteps.h"
#include "installer/InstallWizard.h"
#include "installer/InstallerApp.h"
#include "installer/InstallerStrings.h"
#include "platform/DesktopEntry.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"
#include "platform/qt/QtPrompt.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// String 100 hands this path to the installer, and the tests read the results back under the same
// path.
const char* kKey = "Software\\Microsoft\\MobileTavrinLink";

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    W = home_.root / "W";
    // Strings 10, 11, 13 and 15 are counts for numbered groups: files from 501, guides from 601,
    // menu entries from 701, 801 and 901, desktop shortcuts from 1001 and 1051. Texts such as 201
    // and 202 come in pairs, English first and German at the next number.
    records_ = {
        {100, kKey}, {102, "MobileTavrin"}, {104, "Mobile Tavrin Setup"}, {14, "2.0"},
        {10, "3"}, {501, "Tavrin"}, {502, "Resources.rs"}, {503, "UserGuide.html"},
        {11, "2"}, {601, "XY_Guide.html"}, {602, "DE_Guide.html"},
        {15, "1"}, {1001, "Tavrin"}, {1051, "MobileTavrin"}, {12, "Carries tables"},
        {13, "2"}, {901, "MobileTavrin"}, {801, "Start Tavrin"}, {701, "Tavrin"},
        {902, "User Guide"}, {802, "Read the guide"}, {702, "UserGuide.html"},
        {201, "Folder"}, {202, "Ordner"}, {207, "Setup installs here."}, {208, "Hierhin."},
        {221, "Welcome"}, {222, "Willkommen"}, {225, "Intro"}, {226, "Einleitung"}, {227, "Next"}, {228, "Weiter"},
        {241, "T241"}, {243, "T243"}, {245, "T245"}, {247, "T247"},
        {303, "Could not copy: "}, {304, "Nicht kopiert: "}, {305, "Shortcuts?"}, {306, "Verknüpfungen?"},
        {307, "Shortcuts are on the desktop."}, {308, "Auf dem Desktop."}, {309, "Setup done"}, {310, "Fertig"},
        {311, "Some files are missing."}, {312, "Dateien fehlen."}, {313, "Installed."}, {314, "Installiert."},
    };
    WriteText(W / "Tavrin", "#!/bin/sh\necho new program\n");
    // The installed copy is later checked for its executable bit, so the source needs it too.
    fs::permissions(W / "Tavrin", fs::perms::owner_all);
    WriteText(W / "Resources.rs", "new strings");
    WriteText(W / "UserGuide.html", "<p>new guide</p>");
    WriteText(W / "XY_Guide.html", "english guide");
    WriteText(W / "DE_Guide.html", "deutsche Anleitung");
    // None of the string records names this file; the installer looks for it by itself and puts it
    // into PCSuite.
    WriteText(W / "File Transfer", "transfer");
  }

  void WriteStrings() { WriteStringDatabase(W / "InstallerRes.rs", records_); }

  fs::path DefaultFolder() const { return home_.home / ".local/opt/MobileTavrin"; }

  // Runs the wizard from its first page to Finish, as the user would.
  void RunWizard(CInstallerApp& app, int expectedPages) {
    // The page count is checked first, as it decides how often next has to be called. accept on
    // the last page starts the copying, so prompt answers must be queued before this helper is
    // called.
    CInstallWizard wizard(app);
    wizard.show();
    ASSERT_EQ(static_cast<int>(wizard.pageIds().size()), expectedPages);
    for (int i = 1; i < expectedPages; ++i) wizard.next();
    ASSERT_EQ(wizard.currentPage(), wizard.FinishPage());
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
  }

  CTestHome home_;
  fs::path W;
  Records records_;
  CScriptedPrompt prompt_;
  // Declared after prompt_, to which it is tied: members are destroyed in reverse order, so the
  // guard goes before the prompt does.
  CPromptGuard guard_{prompt_};
};

TEST_F(InstallerTest, StringsJoinEveryRecordOfAnIdAndIgnoreShortFiles) {
  records_.push_back({104, " (second part)"});
  records_.push_back({700, "a\\nb"});
  WriteStrings();
  const std::string file = (W / "InstallerRes.rs").string();
  EXPECT_EQ(ReadInstallerString(file, 104), "Mobile Tavrin Setup (second part)");
  EXPECT_EQ(ReadInstallerString(file, 700), "a\\nb") << "no escapes are replaced";
  EXPECT_EQ(ReadInstallerString(file, 306), "Verknüpfungen?") << "Windows-1252 in the file, UTF-8 out";
  EXPECT_EQ(ReadInstallerString(file, 9999), "");
  EXPECT_EQ(ReadInstallerString((W / "missing.rs").string(), 104), "");

  // 80 bytes or less count as no file: a header and one record of 80 bytes.
  WriteStringDatabase(W / "short.rs", {{1, "x"}});  // 78 + 8 + 2 + 2 = 90 bytes
  EXPECT_EQ(ReadInstallerString((W / "short.rs").string(), 1), "x");
  // Two different checks are met here. At 80 bytes the file is too short to count; at 81 it
  // counts, but its record starts no earlier than 78 + 8 = 86.
  fs::resize_file(W / "short.rs", 80);
  EXPECT_EQ(ReadInstallerString((W / "short.rs").string(), 1), "");
  fs::resize_file(W / "short.rs", 81);
  EXPECT_EQ(ReadInstallerString((W / "short.rs").string(), 1), "") << "the record now lies beyond the end";

  // Leading blanks are skipped and reading stops at the first character that is no digit, so "3
  // files" gives 3. A text that does not start with a number gives 0.
  for (const auto& [text, number] : std::vector<std::pair<std::string, int>>{
           {"12", 12}, {" 7", 7}, {"3 files", 3}, {"abc", 0}, {"", 0}, {"-2", -2}}) {
    EXPECT_EQ(InstallerNumber(text), number) << text;
  }
}

TEST_F(InstallerTest, FirstInstallationHasTwoPagesAndTheDefaultFolder) {
  records_.push_back({104, " - second record"});
  WriteStrings();
  CInstallerApp app(W.string());
  EXPECT_EQ(app.ExistingFolder(), "");
  EXPECT_EQ(app.BackgroundBrush().color(), QColor(213, 228, 250));
  CInstallWizard wizard(app);
  // Until the wizard is shown the title is a fixed text; string 104 takes its place after show.
  EXPECT_EQ(wizard.windowTitle(), "Tavrin Installer");
  wizard.show();
  EXPECT_EQ(wizard.pageIds().size(), 2);
  EXPECT_EQ(wizard.ModifyPage(), nullptr);
  EXPECT_EQ(wizard.windowTitle(), "Mobile Tavrin Setup - second record") << "string 104, both records joined";
  EXPECT_EQ(wizard.LanguagePage()->Text(0)->text(), "Welcome");
  EXPECT_TRUE(wizard.LanguagePage()->LanguageList()->isHidden());
  wizard.next();
  CFinishPage* finish = wizard.FinishPage();
  EXPECT_EQ(wizard.currentPage(), finish);
  EXPECT_EQ(finish->FolderField()->text().toStdString(), DefaultFolder().string());
  EXPECT_TRUE(finish->FolderField()->isReadOnly());
  EXPECT_TRUE(finish->BrowseButton()->isEnabled());
  EXPECT_EQ(finish->Heading()->text(), "Folder");
  EXPECT_EQ(finish->FolderText()->text(), "Setup installs here.");

  // Browse: cancelling keeps the folder, a choice gets the program folder's name.
  prompt_.pathAnswers = {std::nullopt, std::string("/srv/apps")};
  // The first click meets the cancelled answer, the second the folder /srv/apps, to which the name
  // from string 102 is added.
  finish->BrowseButton()->click();
  EXPECT_EQ(finish->FolderField()->text().toStdString(), DefaultFolder().string());
  finish->BrowseButton()->click();
  EXPECT_EQ(finish->FolderField()->text(), "/srv/apps/MobileTavrin");
  ASSERT_EQ(prompt_.asked.size(), 2u);
  EXPECT_EQ(prompt_.asked[0].kind, PromptRecord::Kind::Folder);
  EXPECT_EQ(prompt_.asked[0].text, "Choose Installation folder");
  wizard.reject();
  EXPECT_FALSE(fs::exists("/srv/apps/MobileTavrin"));
}

TEST_F(InstallerTest, FirstInstallationCopiesRecordsAndMakesShortcuts) {
  WriteStrings();
  fs::remove(home_.desktop);  // a fresh account has no desktop folder yet
  CInstallerApp app(W.string());
  prompt_.messageAnswers = {PromptAnswer::Yes};
  RunWizard(app, 2);
  const fs::path F = DefaultFolder();
  // The list is compared as a whole, so it also shows that the German guide and the string file
  // are not copied.
  EXPECT_EQ(FilesBelow(F), (std::vector<std::string>{"Guide.html", "PCSuite/", "PCSuite/File Transfer",
                                                      "Resources.rs", "Tavrin", "UserGuide.html"}));
  EXPECT_EQ(ReadText(F / "Guide.html"), "english guide") << "XY_Guide.html lands as Guide.html";
  EXPECT_EQ(ReadText(F / "PCSuite/File Transfer"), "transfer");
  EXPECT_TRUE((fs::status(F / "Tavrin").permissions() & fs::perms::owner_exec) != fs::perms::none);

  ASSERT_EQ(prompt_.asked.size(), 2u);
  EXPECT_EQ(prompt_.asked[0].text, "Shortcuts?");
  EXPECT_EQ(prompt_.asked[0].icon, PromptIcon::Question);
  EXPECT_EQ(prompt_.asked[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(prompt_.asked[1].text, "Installed.\nShortcuts are on the desktop.");
  EXPECT_EQ(prompt_.asked[1].caption, "Setup done");
  EXPECT_EQ(prompt_.asked[1].icon, PromptIcon::Information);

  std::string error;
  // The desktop shortcut takes its target from 1001, its file name from 1051 and its comment from
  // 12, while a menu entry uses 701, 901 and 801.
  const auto desktop = ReadDesktopEntry((home_.desktop / "MobileTavrin.desktop").string(), error);
  ASSERT_TRUE(desktop) << error;
  EXPECT_EQ(desktop->command, std::vector<std::string>{(F / "Tavrin").string()});
  EXPECT_EQ(desktop->workingFolder, F.string());
  EXPECT_EQ(desktop->comment, "Carries tables");
  const auto menu = ReadDesktopEntry((home_.menu / "MobileTavrin/MobileTavrin.desktop").string(), error);
  ASSERT_TRUE(menu) << error;
  EXPECT_EQ(menu->comment, "Start Tavrin");
  const auto guide = ReadDesktopEntry((home_.menu / "MobileTavrin/User Guide.desktop").string(), error);
  ASSERT_TRUE(guide) << error;
  // The guide is a document, not a program, so its entry hands the path to xdg-open.
  EXPECT_EQ(guide->command, (std::vector<std::string>{"xdg-open", (F / "UserGuide.html").string()}));

  CRegistry registry;
  EXPECT_EQ(registry.ReadString(kKey, "AppPath").value_or("-"), F.string());
  EXPECT_EQ(registry.ReadString(kKey, "Ver").value_or("-"), "2.0");
  EXPECT_TRUE(home_.Opened().empty()) << "strings 50 and 51 are not set";
}

TEST_F(InstallerTest, AnsweringNoStillMakesTheMenuEntriesAndLeavesTheNoteOut) {
  WriteStrings();
  CInstallerApp app(W.string());
  prompt_.messageAnswers = {PromptAnswer::No};
  // With the folder gone beforehand, a desktop shortcut written in spite of the No would bring it
  // back and be noticed.
  fs::remove(home_.desktop);
  RunWizard(app, 2);
  EXPECT_FALSE(fs::exists(home_.desktop)) << "declined: the desktop is not touched";
  EXPECT_EQ(FilesBelow(home_.menu), (std::vector<std::string>{"MobileTavrin/", "MobileTavrin/MobileTavrin.desktop",
                                                               "MobileTavrin/User Guide.desktop"}));
  EXPECT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{"Shortcuts?", "Installed."}));
}

TEST_F(InstallerTest, SecondInstallationShowsTheReinstallPageKeepsTheFolderAndReplacesEveryFile) {
  WriteStrings();
  // The recorded folder has a space in its name and holds a file that is not part of the program,
  // which has to survive.
  const fs::path earlier = home_.root / "earlier install";
  WriteText(earlier / "Tavrin", "old program");
  WriteText(earlier / "Resources.rs", "old strings");
  WriteText(earlier / "Guide.html", "old guide");
  WriteText(earlier / "PCSuite/File Transfer", "old transfer");
  WriteText(earlier / "notes.txt", "the user's own file");
  // Laid out as the stage is: the transfer program in PCSuite wins over one beside the others.
  WriteText(W / "PCSuite/File Transfer", "staged transfer");
  CRegistry registry;
  // The recorded path is what makes this a second installation: the app finds the folder there,
  // and the wizard gains a page.
  ASSERT_TRUE(registry.WriteString(kKey, "AppPath", earlier.string()));
  ASSERT_TRUE(registry.WriteString(kKey, "Ver", "1.0"));

  CInstallerApp app(W.string());
  EXPECT_EQ(app.ExistingFolder(), earlier.string());
  {
    CInstallWizard wizard(app);
    wizard.show();
    ASSERT_EQ(wizard.pageIds().size(), 3);
    wizard.next();
    ASSERT_EQ(wizard.currentPage(), wizard.ModifyPage());
    EXPECT_EQ(wizard.ModifyPage()->Text(0)->text(), "T241");
    EXPECT_EQ(wizard.ModifyPage()->Text(3)->text(), "T247");
    wizard.next();
    EXPECT_EQ(wizard.FinishPage()->FolderField()->text().toStdString(), earlier.string());
    EXPECT_FALSE(wizard.FinishPage()->BrowseButton()->isEnabled());
    // Going back and forward enters the last page a second time; the folder must stay the same and
    // not gain the program name.
    wizard.back();
    wizard.next();
    EXPECT_EQ(wizard.FinishPage()->FolderField()->text().toStdString(), earlier.string());
    wizard.accept();
  }
  EXPECT_EQ(ReadText(earlier / "Tavrin"), "#!/bin/sh\necho new program\n");
  EXPECT_EQ(ReadText(earlier / "Resources.rs"), "new strings");
  EXPECT_EQ(ReadText(earlier / "Guide.html"), "english guide");
  EXPECT_EQ(ReadText(earlier / "PCSuite/File Transfer"), "staged transfer");
  EXPECT_EQ(ReadText(earlier / "notes.txt"), "the user's own file");
  EXPECT_FALSE(fs::exists(DefaultFolder()));
  EXPECT_EQ(registry.ReadString(kKey, "AppPath").value_or("-"), earlier.string());
  EXPECT_EQ(registry.ReadString(kKey, "Ver").value_or("-"), "2.0");
}

TEST_F(InstallerTest, RecordedFolderThatIsGoneOrUnsafeCountsAsNoInstallation) {
  WriteStrings();
  // With this folder in place the second path does lead somewhere, so it is refused for its ..
  // part and not for being missing. The root exists as well and is refused all the same.
  fs::create_directories(home_.root / "real");
  for (const std::string& folder : {(home_.root / "gone").string(), (home_.root / "real/../real").string(),
                                   std::string("relative/folder"), std::string("/")}) {
    ASSERT_TRUE(CRegistry().WriteString(kKey, "AppPath", folder));
    CInstallerApp app(W.string());
    EXPECT_EQ(app.ExistingFolder(), "") << folder;
  }
}

TEST_F(InstallerTest, FailedCopyIsReportedWithItsNameAndEndsWithTheFailureMessage) {
  fs::remove(W / "Resources.rs");
  fs::remove(W / "File Transfer");
  WriteStrings();
  CInstallerApp app(W.string());
  // One answer for each failed copy, then Yes to the shortcuts: the answers follow the order of
  // the messages.
  prompt_.messageAnswers = {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Yes};
  RunWizard(app, 2);
  EXPECT_EQ(prompt_.MessageTexts(),
            (std::vector<std::string>{"Could not copy: Resources.rs", "Could not copy: File Transfer", "Shortcuts?",
                                      "Some files are missing."}));
  EXPECT_EQ(prompt_.asked[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompt_.asked[3].icon, PromptIcon::Information);
  // The installation went on after the failures.
  EXPECT_TRUE(fs::exists(DefaultFolder() / "UserGuide.html"));
  EXPECT_TRUE(fs::exists(DefaultFolder() / "Guide.html"));
  EXPECT_TRUE(fs::exists(home_.desktop / "MobileTavrin.desktop"));
  // The folder is recorded even after failed copies, so a later run can find it as an existing
  // installation.
  EXPECT_TRUE(CRegistry().ReadString(kKey, "AppPath"));
}

TEST_F(InstallerTest, GermanTextsAndFilesFollowTheLanguageChoice) {
  WriteStrings();
  CInstallerApp app(W.string());
  CInstallWizard wizard(app);
  wizard.show();
  // The second entry sets the language offset to 1, which is added to the text ids: 221 becomes
  // 222 and 201 becomes 202.
  wizard.LanguagePage()->LanguageList()->setCurrentIndex(1);
  EXPECT_EQ(wizard.LanguagePage()->Text(0)->text(), "Willkommen");
  wizard.next();
  EXPECT_EQ(app.LanguageOffset(), 1);
  EXPECT_EQ(wizard.FinishPage()->Heading()->text(), "Ordner");
  prompt_.messageAnswers = {PromptAnswer::No};
  wizard.accept();
  // The language prefix is dropped on copying: DE_Guide.html becomes Guide.html.
  EXPECT_EQ(ReadText(DefaultFolder() / "Guide.html"), "deutsche Anleitung");
  EXPECT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{"Verknüpfungen?", "Installiert."}));
  EXPECT_EQ(prompt_.asked[1].caption, "Fertig");
}

TEST_F(InstallerTest, NamesThatLeaveTheirFolderAreRefused) {
  // The file really exists, so a copy would succeed if the names below were followed.
  WriteText(home_.root / "outside.txt", "outside");
  fs::remove(W / "File Transfer");
  // The names climb out in different ways: with .. at the start, as an absolute path, with ..
  // behind a folder, and behind the language prefix, where XY_../outside.txt becomes
  // ../outside.txt. Of the desktop shortcuts, one has a bad name with a good target, the other a
  // bad target with a good name.
  records_ = {
      {100, kKey}, {102, "MobileTavrin"}, {303, "Could not copy: "}, {305, "Shortcuts?"}, {311, "Failed."},
      {10, "4"}, {501, "../outside.txt"}, {502, (home_.root / "outside.txt").string()}, {503, "sub/../../outside.txt"},
      {504, "Tavrin"},
      {11, "2"}, {601, "XY_../outside.txt"},
      {15, "2"}, {1001, "Tavrin"}, {1051, "../../escaped"}, {1002, "../outside.txt"}, {1052, "Fine"},
      {13, "1"}, {901, "../Escaped"}, {801, "d"}, {701, "Tavrin"},
      {50, "../outside.txt"}, {51, "/etc/passwd"},
  };
  WriteStrings();
  CInstallerApp app(W.string());
  // Five refusals come before the shortcut question: three listed files, the transfer program and
  // the guide.
  prompt_.messageAnswers = {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok,
                            PromptAnswer::Yes};
  RunWizard(app, 2);
  const auto texts = prompt_.MessageTexts();
  EXPECT_EQ(texts, (std::vector<std::string>{"Could not copy: ../outside.txt",
                                             "Could not copy: " + (home_.root / "outside.txt").string(),
                                             "Could not copy: sub/../../outside.txt", "Could not copy: File Transfer",
                                             "Could not copy: ../outside.txt", "Shortcuts?", "Failed."}));
  EXPECT_EQ(FilesBelow(DefaultFolder()), (std::vector<std::string>{"PCSuite/", "Tavrin"}));
  EXPECT_EQ(FilesBelow(home_.root / "home/.local/opt"),
            (std::vector<std::string>{"MobileTavrin/", "MobileTavrin/PCSuite/", "MobileTavrin/Tavrin"}));
  EXPECT_TRUE(FilesBelow(home_.desktop).empty()) << "neither shortcut is made";
  // The menu folder is made, but the refused entry is not.
  EXPECT_EQ(FilesBelow(home_.menu), std::vector<std::string>{"MobileTavrin/"});
  EXPECT_FALSE(fs::exists(home_.home / ".local/share/Escaped.desktop"));
  EXPECT_TRUE(home_.Opened().empty());
  EXPECT_EQ(ReadText(home_.root / "outside.txt"), "outside");
}

TEST_F(InstallerTest, AfterInstallingTheListedFilesAreOpenedAndTheScriptRuns) {
  records_.push_back({504, "build.sh"});
  records_.push_back({50, "UserGuide.html"});
  records_.push_back({51, "Resources.rs"});
  records_.push_back({52, "build.sh"});
  // The count is changed in place. A second record 10 would be joined to the first, giving 34
  // instead of 4.
  for (auto& record : records_) {
    if (record.first == 10 && record.second == "3") record.second = "4";
  }
  WriteText(W / "build.sh", "pwd > ran-in\n");  // run through sh: needs no executable bit
  WriteStrings();
  CInstallerApp app(W.string());
  prompt_.messageAnswers = {PromptAnswer::No};
  RunWizard(app, 2);
  const fs::path F = DefaultFolder();
  // The results may come in after the wizard has closed, so they are waited for.
  EXPECT_TRUE(Eventually([&] { return home_.Opened().size() == 2; }));
  EXPECT_EQ(home_.Opened(), (std::vector<std::string>{(F / "UserGuide.html").string() + "|" + F.string(),
                                                       (F / "Resources.rs").string() + "|" + F.string()}));
  // pwd writes the script's working folder, so the place and the content of ran-in both show that
  // it ran in the installation folder.
  EXPECT_TRUE(Eventually([&] { return ReadText(F / "ran-in") == F.string() + "\n"; }));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

using namespace tavrin::testing;

// The program as it runs: real message boxes, the wizard shown modally.
TEST(InstallerDialogs, WizardAndMessageBoxesOnTheScreen) {
  EnsureApplication();
  CTestHome home;
  const fs::path W = home.root / "W";
  WriteText(W / "Tavrin", "program");
  // Missing.txt is listed but not there, and the transfer program is absent too, so two error
  // boxes come up before the question.
  WriteStringDatabase(W / "InstallerRes.rs", {{100, kKey}, {102, "MobileTavrin"}, {104, "Caption"},
                                              {10, "2"}, {501, "Tavrin"}, {502, "Missing.txt"},
                                              {303, "Could not copy: "}, {305, "Shortcuts?"}, {311, "Failed."}});
  CQtPrompt prompt;
  CPromptGuard guard(prompt);
  CInstallerApp app(W.string());
  CInstallWizard wizard(app);
  // exec does not return until the wizard closes, so whatever answers it and its boxes has to be
  // in place before.
  CDialogAnswerer answerer;
  EXPECT_EQ(wizard.exec(), QDialog::Accepted);
  EXPECT_EQ(answerer.messages,
            (std::vector<std::string>{"Mobile Tavrin: Could not copy: Missing.txt",
                                      "Mobile Tavrin: Could not copy: File Transfer", "Mobile Tavrin: Shortcuts?",
                                      "Mobile Tavrin: Failed."}));
  EXPECT_EQ(ReadText(home.home / ".local/opt/MobileTavrin/Tavrin"), "program");
}

}  // namespace
}  // namespace tavrin
