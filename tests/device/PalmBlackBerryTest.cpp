/*
 * Checks SendForEdition for edition 1, which queues a file for a Palm user, for edition 4, which
 * leaves the file in the Install folder, and for editions that send nothing. The Send helper fills
 * a request whose generator writes the staged file, counts its runs and notes its path. The tests
 * then compare the store, the working folder and the boxes shown. A count of 0 is how they prove
 * that a refusal came before anything was staged.
 */
#include <gtest/gtest.h>

#include "desktop/device/DeviceSend.h"
#include "desktop/device/PalmInstall.h"
#include "tests/device/DeviceTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class PalmAndBlackBerry : public DeviceTest {
 protected:
  // Runs one send from start to end. Leaving out user means that no Palm user is chosen, which is
  // not the same as an empty name.
  bool Send(uint8_t edition, const std::string& name, const std::string& content,
            std::optional<std::string> user = std::nullopt) {
    CDeviceSendRequest request;
    request.edition = edition;
    request.workingFolder = work;
    request.databaseName = name;
    request.loadString = Loader();
    request.palmUser = std::move(user);
    request.generate = [&, content](const std::string& path) {
      ++generated;
      stagingPath = path;
      return WriteFile(path, content);
    };
    return SendForEdition(request);
  }

  // Replaces the working folder's install aide by another file.
  void ReplaceAide(const std::string& source) {
    // Removed first for two reasons: copy_file without options fails on an existing target, and
    // the target starts out as a link into the stage.
    fs::remove(work + "/InstAide.so");
    fs::copy_file(source, work + "/InstAide.so");
  }

  int generated = 0;
  std::string stagingPath;
};

TEST_F(PalmAndBlackBerry, PalmUsersAndTheSendQueuesForTheChosenUser) {
  std::string error;
  ASSERT_TRUE(AddStoredPalmUser(store, "Ann Lee", error));
  ASSERT_TRUE(AddStoredPalmUser(store, "Bob", error));
  CPalmInstallAide aide(work);
  EXPECT_EQ(aide.GetPalmUserCount(), 2);
  EXPECT_EQ(aide.ListPalmUsers(), (std::vector<std::string>{"Ann Lee", "Bob"}));
  // An index past the last user gives an empty name rather than an error.
  EXPECT_EQ(aide.GetPalmUser(5), "");

  ASSERT_TRUE(Send(1, "Stock", "palm data", "Bob"));
  // Edition 1 stages directly in the working folder, and the staged file is gone once the user's
  // queue holds its copy.
  EXPECT_EQ(stagingPath, work + "/Stock.pdb");
  EXPECT_FALSE(fs::exists(stagingPath));
  EXPECT_EQ(ReadFile(*StoredPalmQueue(store, "Bob") + "/Stock.pdb"), "palm data");
  EXPECT_TRUE(StoreListFiles(*StoredPalmQueue(store, "Ann Lee")).empty());
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PalmAndBlackBerry, PalmSendWithoutUserOrAideSaysSo) {
  std::string error;
  ASSERT_TRUE(AddStoredPalmUser(store, "Ann Lee", error));
  // No user chosen.
  EXPECT_FALSE(Send(1, "Stock", "x"));
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{kPalmUserMissingText}));
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);

  // A user name longer than the aide takes is said so, not cut.
  prompt.asked.clear();
  // The store accepts a name of 76 characters, so the refusal comes from the send itself and not
  // from an unknown user.
  const std::string longName(76, 'u');
  ASSERT_TRUE(AddStoredPalmUser(store, longName, error)) << error;
  EXPECT_FALSE(Send(1, "Stock", "x", longName));
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{kPalmUserTooLongText}));
  EXPECT_EQ(generated, 0);
  EXPECT_FALSE(fs::exists(work + "/Stock.pdb"));

  // An aide that is not a loadable library: the aide is named, even with
  // no user chosen (without an aide there are none to choose).
  prompt.asked.clear();
  fs::remove(work + "/InstAide.so");
  WriteFile(work + "/InstAide.so", "not a library");
  // An unusable aide reports -1, which sets it apart from an aide that works but has 0 users.
  EXPECT_EQ(CPalmInstallAide(work).GetPalmUserCount(), -1);
  EXPECT_EQ(CPalmInstallAide(work).GetPalmUser(0), "");
  EXPECT_FALSE(Send(1, "Stock", "x", "Ann Lee"));
  EXPECT_FALSE(Send(1, "Stock", "x"));
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{kPalmAideMissingText, kPalmAideMissingText}));
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);

  // A library without the aide's functions (the Remote API stand-in).
  prompt.asked.clear();
  // This file does load as a library, so the missing functions have to be noticed separately; the
  // outcome is the same as for no library at all.
  ReplaceAide(stage + "/rapi.so");
  EXPECT_EQ(CPalmInstallAide(work).GetPalmUserCount(), -1);
  EXPECT_FALSE(Send(1, "Stock", "x", "Ann Lee"));
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{kPalmAideMissingText}));
  // The counter is not reset within the test, so 0 covers each refusal above, not just the last
  // one.
  EXPECT_EQ(generated, 0);
  EXPECT_TRUE(StoreListFiles(*StoredPalmQueue(store, "Ann Lee")).empty());
}

TEST_F(PalmAndBlackBerry, BlackBerrySendStagesAndOverwrites) {
  // WriteFile creates no folders, so Install has to exist before the first send.
  PrepareEditionFolders(4, work);
  ASSERT_TRUE(Send(4, "Stock", "first version"));
  EXPECT_EQ(stagingPath, work + "/Install/Stock.pdb");
  // The second content is shorter (6 characters after 13), so a file that was not cut to its new
  // length would show a leftover tail.
  ASSERT_TRUE(Send(4, "Stock", "second"));
  EXPECT_EQ(ReadFile(work + "/Install/Stock.pdb"), "second");
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1013), Text(1013)}));
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Information);
  // Guards the comparison above, which would also succeed if the string could not be found and
  // both sides were empty.
  EXPECT_FALSE(Text(1013).empty());
}

TEST_F(PalmAndBlackBerry, FileOnlyAndUnknownEditionsSendNothing) {
  // Edition 3 is known but has no staging path, as checked below; 255 is the largest value the
  // type can hold.
  for (uint8_t edition : {3, 5, 255}) EXPECT_FALSE(Send(edition, "Stock", "x"));
  EXPECT_EQ(generated, 0);
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(StagingFilePath(3, work, "Stock"), "");
  EXPECT_EQ(StagingFilePath(2, "/w", "Stock"), "/w/temp/Stock.pdb");
}

}  // namespace
}  // namespace tavrin
