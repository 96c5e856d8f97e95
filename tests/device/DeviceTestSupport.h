/*
 * Provides the fixture that ties a test to a device store on disk, the staged libraries and a
 * scripted prompt. SetUp finds the stage through the environment, rebuilds the test's folders,
 * publishes the store's path in TAVRIN_DEVICE_STORE, links the staged files into work and then
 * puts the prompt guard in place. The helpers read strings from the stage and fill or inspect
 * files. A derived fixture calls this SetUp before using any path and this TearDown after its own
 * cleanup.
 */
#pragma once
// Each test gets its own device store and working folder; the working folder
// holds links to the staged stand-ins and string database, as the stage
// holds them beside the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "desktop/app/core/ResourceStrings.h"
#include "platform/Prompt.h"
#include "standins/devicestore/DeviceStore.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const char* stageDir = std::getenv("TAVRIN_STAGE_DIR");
    ASSERT_NE(stageDir, nullptr) << "TAVRIN_STAGE_DIR is set by the test harness";
    stage = stageDir;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path root = fs::current_path() / (std::string(info->test_suite_name()) + "." + info->name());
    // Clears what an earlier run left behind. Nothing deletes the folder after the test, so its
    // files can be looked at until the next run.
    fs::remove_all(root);
    store = (root / "devices").string();
    work = (root / "work").string();
    fs::create_directories(store);
    fs::create_directories(work);
    // Set in the environment, so programs started by the test inherit it too; the 1 replaces the
    // value of the test before.
    setenv("TAVRIN_DEVICE_STORE", store.c_str(), 1);
    for (const char* name : {"rapi.so", "InstAide.so", "PCSuite", "Resources.rs"}) {
      fs::create_symlink(fs::path(stage) / name, fs::path(work) / name);
    }
    guard = std::make_unique<CPromptGuard>(prompt);
  }

  void TearDown() override { guard.reset(); }

  std::string Text(uint16_t id) const { return LoadResourceString(stage, id, true); }

  std::function<std::string(uint16_t, bool)> Loader() const {
    const std::string folder = stage;
    return [folder](uint16_t id, bool unescape) { return LoadResourceString(folder, id, unescape); };
  }

  static bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // The flush brings a failed write to light here; left to the destructor, it would go
    // unnoticed.
    return static_cast<bool>(out.flush());
  }

  // A missing file reads as an empty string, so comparing with non-empty content also proves that
  // the file exists.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Sizes are in bytes: 8 << 20 is 8,388,608, which the device list shows as 8 MB. The phone gets
  // its cardTotal even when card is false.
  StoredPhone AddPhone(const std::string& name, const std::string& serial, bool card, uint64_t phoneTotal = 8 << 20,
                       uint64_t cardTotal = 16 << 20) {
    StoredPhone phone;
    phone.name = name;
    phone.serial = serial;
    phone.phone = {true, "C:", phoneTotal};
    phone.card = {card, "E:", cardTotal};
    std::string error;
    EXPECT_TRUE(AddStoredPhone(store, phone, error)) << error;
    return phone;
  }

  std::string stage, store, work;
  CScriptedPrompt prompt;
  // Declared after prompt, so it is destroyed before the prompt it refers to.
  std::unique_ptr<CPromptGuard> guard;
};

}  // namespace tavrin
