/*
 * Gives the edition readers real folders under the test temp directory and checks the number,
 * short name and version they report. One case copies in each of the five built edition libraries;
 * the other two cover a folder with no library and one whose library lacks the exports. Both of
 * those must fall back to edition 0 with an empty short name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop/app/core/Edition.h"

namespace tavrin {
namespace {

// The folder is wiped first so that no library from an earlier run is left in it. A failed copy is
// reported with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string FolderWithEdition(int edition) {
  const std::string folder = std::string(::testing::TempDir()) + "/edition" + std::to_string(edition);
  const std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "' && cp '" TAVRIN_EDITIONS_DIR "/" +
                              std::to_string(edition) + "/TavrinDLL.so' '" + folder + "/'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return folder;
}

TEST(Edition, EachEditionLibraryGivesItsValueAndName) {
  const char* names[] = {"Windows Mobile", "Palm", "S60", "File", "BlackBerry"};
  for (int edition = 0; edition <= 4; ++edition) {
    const std::string folder = FolderWithEdition(edition);
    EXPECT_EQ(ReadEdition(folder), edition);
    EXPECT_EQ(ReadEditionShortName(folder), names[edition]);
    EXPECT_FALSE(ReadEditionVersion(folder).empty());
  }
}

TEST(Edition, MissingLibraryMeansWindowsMobileWithoutAName) {
  const std::string folder = std::string(::testing::TempDir()) + "/noedition";
  std::system(("mkdir -p '" + folder + "'").c_str());
  EXPECT_EQ(ReadEdition(folder), 0);
  EXPECT_EQ(ReadEditionShortName(folder), "");
}

TEST(Edition, LibraryWithoutTheExportsMeansTheDefaults) {
  const std::string folder = std::string(::testing::TempDir()) + "/brokenedition";
  // Any shared library without our exports stands for a broken edition library.
  const std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder +
                              "' && cp \"$(ldconfig -p | awk '/libm.so.6 .*x86-64/{print $NF; exit}')\" '" + folder +
                              "/TavrinDLL.so'";
  // Must stop here on failure: with no file copied, the checks below would pass as the
  // missing-library case.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadEdition(folder), 0);
  EXPECT_EQ(ReadEditionShortName(folder), "");
}

}  // namespace
}  // namespace tavrin
