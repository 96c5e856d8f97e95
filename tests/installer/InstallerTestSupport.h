#pragma once
// What the Installer and Uninstaller tests share: a fresh home with its XDG
// folders and registry store per test, a string database written from a list
// of records, an opener that records what it was asked to open, and the Qt
// application the wizard needs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWizard>

#include "container/ByteOrder.h"
#include "container/File.h"
#include "container/PdbHeader.h"
#include "platform/CodePage.h"

namespace tavrin::testing {

namespace fs = std::filesystem;

using Records = std::vector<std::pair<uint16_t, std::string>>;  // id, UTF-8 text

inline void WriteStringDatabase(const fs::path& path, const Records& records) {
  CFile out;
  ASSERT_TRUE(out.Open(path.string(), CFile::Mode::Create)) << path;
  const auto count = static_cast<uint16_t>(records.size());
  ASSERT_TRUE(WriteHeader(out, "InstallerRes", count));
  uint32_t offset = kPdbHeaderSize + kPdbRecordEntrySize * count;
  std::vector<std::string> texts;
  for (const auto& record : records) {
    texts.push_back(Utf8ToCp1252(record.second));
    unsigned char entry[kPdbRecordEntrySize] = {};
    PutUInt32BE(entry, offset);
    ASSERT_TRUE(out.Write(entry, sizeof entry));
    offset += static_cast<uint32_t>(2 + texts.back().size() + 1);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    unsigned char id[2];
    PutUInt16BE(id, records[i].first);
    ASSERT_TRUE(out.Write(id, 2));
    ASSERT_TRUE(out.Write(texts[i].c_str(), texts[i].size() + 1));
  }
  ASSERT_TRUE(out.Flush());
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Waits up to twenty seconds for a condition that another process brings
// about.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits until a file that another process writes holds the text and has then
// stayed the same for a while (the writer may still be finishing it).
inline bool WaitForSettledFile(const fs::path& path, const std::string& text) {
  if (!Eventually([&] { return ReadText(path).find(text) != std::string::npos; })) return false;
  std::string last = ReadText(path);
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string now = ReadText(path);
    if (now == last) return true;
    last = now;
  }
  return false;
}

// Files below a folder, as relative paths, sorted.
inline std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    files.push_back(fs::relative(item.path(), folder).string() + (item.is_directory() ? "/" : ""));
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

// Answers the real dialogs as a user would: every 10 ms it looks at the
// active modal window; a message box is logged and answered (Yes, else OK),
// a wizard is moved on with Next and, on its last page, Finish (once). The
// clicks are queued: a dialog opened from inside this timer's own slot would
// never see the timer again.
class CDialogAnswerer {
 public:
  CDialogAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }
  std::vector<std::string> messages;  // "caption: text"

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QAbstractButton* button = box->button(QMessageBox::Yes);
      if (button == nullptr) button = box->button(QMessageBox::Ok);
      if (button != nullptr && !box->property("answered").toBool()) {
        box->setProperty("answered", true);
        messages.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
      }
    } else if (auto* wizard = qobject_cast<QWizard*>(modal)) {
      if (wizard->nextId() != -1) {
        QMetaObject::invokeMethod(wizard, &QWizard::next, Qt::QueuedConnection);
      } else if (!finished_) {
        finished_ = true;
        QMetaObject::invokeMethod(wizard->button(QWizard::FinishButton), &QAbstractButton::click,
                                  Qt::QueuedConnection);
      }
    }
  }
  QTimer timer_;
  bool finished_ = false;
};

// A fresh user for one test: HOME, the XDG folders (so the registry store,
// the menu and the desktop) below a new folder, and on PATH an xdg-open that
// appends what it is asked to open to a log instead of starting programs.
class CTestHome {
 public:
  CTestHome() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::current_path() / "cases" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(root);
    home = root / "home";
    desktop = home / "Desktop";
    menu = home / ".local/share/applications";
    fs::create_directories(desktop);
    fs::create_directories(root / "bin");
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", home / ".config");
    Set("XDG_DATA_HOME", home / ".local/share");
    Set("XDG_DESKTOP_DIR", desktop);
    WriteText(root / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$PWD\" >> \"" +
                                             (root / "opened.log").string() + "\"\n");
    fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    Set("PATH", (root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
  }
  ~CTestHome() {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  CTestHome(const CTestHome&) = delete;
  CTestHome& operator=(const CTestHome&) = delete;

  // The lines "path|working folder" the opener logged.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(root / "opened.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path root, home, desktop, menu;

 private:
  void Set(const std::string& name, const fs::path& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tavrin::testing
