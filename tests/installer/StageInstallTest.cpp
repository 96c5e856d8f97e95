#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "installer/InstallWizard.h"
#include "installer/InstallerApp.h"
#include "installer/InstallerStrings.h"
#include "platform/DesktopEntry.h"
#include "platform/ProgramStart.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

const std::vector<std::string> kDriverNames = {"Microsoft Access Driver (*.mdb)", "Microsoft Excel Driver (*.xls)",
                                               "Microsoft dBase Driver (*.dbf)",
                                               "Microsoft Text Driver (*.txt; *.csv)"};

// In a sanitizer build the staged driver needs the sanitizer runtime, which
// must come first in a program that is not built with it (isql): the path of
// the runtime this test runs with, for LD_PRELOAD; empty otherwise.
std::string SanitizerRuntime() {
#if defined(__SANITIZE_ADDRESS__)
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t at = line.find('/');
    if (at != std::string::npos && line.find("/libasan.so", at) != std::string::npos) return line.substr(at);
  }
#endif
  return {};
}

// The current folder of a running process, or empty once it has ended.
std::string WorkingFolderOf(pid_t pid) {
  std::error_code ec;
  const auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  return ec ? std::string() : target.string();
}

// Installs what the build staged, with the staged InstallerRes.rs, through
// the wizard, and starts the installed program from its menu entry.
class StageInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    const char* stage = std::getenv("TAVRIN_STAGE_DIR");
    if (stage == nullptr || !fs::exists(fs::path(stage) / "InstallerRes.rs")) {
      GTEST_SKIP() << "no staged InstallerRes.rs (TAVRIN_STAGE_DIR)";
    }
    W = stage;
  }

  // Every source name the staged string database asks to copy, with the
  // installed name.
  std::vector<std::pair<std::string, std::string>> Listed(const CInstallerApp& app) const {
    std::vector<std::pair<std::string, std::string>> files;
    for (int id = 501; id <= 500 + app.GetInstallerNumber(10); ++id) {
      const std::string name = app.GetInstallerString(static_cast<uint16_t>(id));
      files.emplace_back(name, name);
    }
    files.emplace_back(fs::exists(W / "PCSuite/File Transfer") ? "PCSuite/File Transfer" : "File Transfer",
                       "PCSuite/File Transfer");
    for (int k = 0; k < app.GetInstallerNumber(11); k += 2) {
      const std::string name = app.GetInstallerString(static_cast<uint16_t>(601 + k));
      files.emplace_back(name, name.substr(3));
    }
    return files;
  }

  CTestHome home_;
  fs::path W;
};

TEST_F(StageInstallTest, InstallsTheStageAndStartsTheProgramFromItsMenuEntry) {
  CInstallerApp app(W.string());
  CScriptedPrompt prompt;  // Ok to every failure, Yes to the shortcuts
  CPromptGuard guard(prompt);
  {
    CInstallWizard wizard(app);
    wizard.show();
    ASSERT_EQ(wizard.pageIds().size(), 2);
    wizard.next();
    wizard.accept();
  }
  const fs::path F = home_.home / ".local/opt/MobileTavrin";
  std::vector<std::string> expectedMessages;
  for (const auto& [source, installed] : Listed(app)) {
    if (fs::exists(W / source)) {
      EXPECT_EQ(ReadText(F / installed), ReadText(W / source)) << installed;
      EXPECT_EQ(fs::status(F / installed).permissions(), fs::status(W / source).permissions()) << installed;
    } else {
      std::cout << "not staged, reported as a failed copy: " << source << "\n";
      expectedMessages.push_back(app.GetLocalizedString(303) + fs::path(installed).filename().string());
    }
  }
  const bool complete = expectedMessages.empty();
  expectedMessages.push_back(app.GetLocalizedString(305));
  expectedMessages.push_back(complete ? app.GetLocalizedString(313) + "\n" + app.GetLocalizedString(307)
                                      : app.GetLocalizedString(311));
  EXPECT_EQ(prompt.MessageTexts(), expectedMessages);
  EXPECT_EQ(CRegistry().ReadString(app.GetInstallerString(100), "AppPath").value_or("-"), F.string());
  EXPECT_TRUE(Eventually([&] { return home_.Opened().size() == 1; }));
  EXPECT_EQ(home_.Opened(), std::vector<std::string>{(F / "Readme.txt").string() + "|" + F.string()});

  // The post-install script registered the driver for this user only: the
  // driver manager, with an empty system list, finds it in ~/.odbcinst.ini.
  if (fs::exists(F / "libtavrinodbc.so")) {
    ASSERT_TRUE(WaitForSettledFile(home_.home / ".odbcinst.ini", "[" + kDriverNames.back() + "]"));
    fs::create_directories(home_.root / "no-system-drivers");
    for (const auto& name : kDriverNames) {
      std::string error;
      pid_t pid = 0;
      ASSERT_TRUE(StartProgram({"/bin/sh",
                                {"-c", "ODBCSYSINI=\"$2\" odbcinst -q -d -n \"$1\" > query.txt", "sh", name,
                                 (home_.root / "no-system-drivers").string()},
                                home_.root.string()},
                               error, &pid))
          << error;
      EXPECT_EQ(WaitForProgram(pid, 20000).value_or(-1), 0);
      EXPECT_NE(ReadText(home_.root / "query.txt").find("Driver=" + (F / "libtavrinodbc.so").string()),
                std::string::npos)
          << name << ": " << ReadText(home_.root / "query.txt");
    }
    // And the driver manager loads it from there and connects to a folder of
    // text files.
    WriteText(home_.root / "data/people.csv", "id,name\n1,Anna\n");
    std::string error;
    pid_t pid = 0;
    ASSERT_TRUE(StartProgram({"/bin/sh",
                              {"-c",
                               "ODBCSYSINI=\"$1\" LD_PRELOAD=\"$3\" "
                               "isql -k \"DRIVER={Microsoft Text Driver (*.txt; *.csv)};DBQ=$2\" -b "
                               "< /dev/null > connect.txt 2>&1",
                               "sh", (home_.root / "no-system-drivers").string(), (home_.root / "data").string(),
                               SanitizerRuntime()},
                              home_.root.string()},
                             error, &pid))
        << error;
    EXPECT_EQ(WaitForProgram(pid, 20000).value_or(-1), 0) << ReadText(home_.root / "connect.txt");
  } else {
    std::cout << "libtavrinodbc.so is not staged: the driver registration is not checked\n";
  }

  std::string error;
  if (fs::exists(F / "Tavrin")) {
    // The desktop program runs until it is closed: its working folder, read
    // while it runs, is the installation folder.
    pid_t pid = 0;
    ASSERT_TRUE(StartDesktopEntry((home_.menu / "MobileTavrin/MobileTavrin.desktop").string(), error, &pid))
        << error;
    std::string folder;
    Eventually([&] { return !(folder = WorkingFolderOf(pid)).empty() && folder == F.string(); });
    EXPECT_EQ(folder, F.string());
    ::kill(pid, SIGTERM);
    WaitForProgram(pid, 10000);
  } else if (!fs::exists(F / "tavrin-cli")) {
    GTEST_SKIP() << "neither Tavrin nor tavrin-cli is staged: no program to start from an entry";
  } else {
    // Without the desktop program, the same mechanism starts the command-line
    // tool from an installed entry: it finds Resources.rs by a relative name
    // only in the installation folder.
    std::cout << "Tavrin is not staged: starting tavrin-cli from a menu entry instead\n";
    const std::string link = (home_.menu / "MobileTavrin/tavrin-cli.desktop").string();
    ASSERT_TRUE(CreateShortcut((F / "tavrin-cli").string(), link, F.string(), {"dump", "Resources.rs"}, "", error))
        << error;
    pid_t pid = 0;
    ASSERT_TRUE(StartDesktopEntry(link, error, &pid)) << error;
    EXPECT_EQ(WaitForProgram(pid, 20000).value_or(-1), 0) << "Resources.rs found in the working folder";
    ASSERT_TRUE(CreateShortcut((F / "tavrin-cli").string(), link, home_.root.string(), {"dump", "Resources.rs"}, "",
                               error));
    ASSERT_TRUE(StartDesktopEntry(link, error, &pid)) << error;
    EXPECT_EQ(WaitForProgram(pid, 20000).value_or(-1), 1) << "elsewhere it is not found";
  }
}

}  // namespace
}  // namespace tavrin
