/*
 * Checks the registry substitute that keeps keys and values in an INI-like text file. Keys become
 * section headers and values become name=value lines, so the tests look at the results through
 * CRegistry and, where layout matters, at the raw file. Each test starts without a file, and a
 * second CRegistry on the same path shows what was really stored.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Registry.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tavrin-registry-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    // The "sub" folder is deliberately not created, so the first write has to make it.
    path_ = (folder_ / "sub" / "registry.ini").string();
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string FileText() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path folder_;
  std::string path_;
};

TEST_F(RegistryTest, DefaultStoreFollowsXdgConfigHome) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr) << "the test harness sets XDG_CONFIG_HOME";
  EXPECT_EQ(DefaultRegistryPath(), std::string(config) + "/tavrin/registry.ini");
}

// The inner block ends the first object's life, so the second one can know the values only from
// the file. Lookups in lower case succeed while the file keeps the spelling of the first write.
TEST_F(RegistryTest, ValuesSurviveInAFreshObjectAndCompareWithoutCase) {
  const std::string key = "Software\\Microsoft\\MobileTavrinLink";
  {
    CRegistry registry(path_);
    EXPECT_FALSE(registry.KeyExists(key));
    EXPECT_FALSE(registry.ReadString(key, "AppPath"));
    ASSERT_TRUE(registry.WriteString(key, "AppPath", "/home/u/.local/opt/MobileTavrin"));
    ASSERT_TRUE(registry.WriteString(key, "Ver", "1.0"));
    ASSERT_TRUE(registry.WriteString(key, "AppPath", "/other"));  // replaced, not added
  }
  CRegistry registry(path_);
  EXPECT_TRUE(registry.KeyExists("software\\microsoft\\mobiletavrinlink"));
  EXPECT_EQ(registry.ReadString(key, "apppath").value_or("-"), "/other");
  // The second AppPath write replaces the value in its old place, so AppPath still comes before
  // Ver.
  EXPECT_EQ(registry.ValueNames(key), (std::vector<std::string>{"AppPath", "Ver"}));
  EXPECT_EQ(FileText(), "[Software\\Microsoft\\MobileTavrinLink]\nAppPath=/other\nVer=1.0\n\n");
  // Nothing of the temporary file or the lock is left but the lock file.
  for (const auto& item : fs::directory_iterator(fs::path(path_).parent_path())) {
    const auto name = item.path().filename().string();
    EXPECT_TRUE(name == "registry.ini" || name == "registry.ini.lock") << name;
  }
}

TEST_F(RegistryTest, ValuesWithLineBreaksAndBackslashesRoundTrip) {
  CRegistry registry(path_);
  // A raw line break would end the value's line in the file, so it has to be stored escaped. That
  // in turn requires escaping backslashes, or the "\n" in "C:\new" would come back as a line
  // break.
  const std::string value = "C:\\new\\table\r\nline two\\";
  ASSERT_TRUE(registry.WriteString("K", "V", value));
  ASSERT_TRUE(registry.WriteString("K", "Empty", ""));
  EXPECT_EQ(registry.ReadString("K", "V").value_or("-"), value);
  // An empty value is still a value: a missing one would yield "-" here.
  EXPECT_EQ(registry.ReadString("K", "Empty").value_or("-"), "");
}

// The steps build on each other: Software\A can go only after its sub-key B has gone. Software\AB
// merely begins with the same letters, so the sub-key test must include the separating backslash.
TEST_F(RegistryTest, DeletingValuesAndKeys) {
  CRegistry registry(path_);
  ASSERT_TRUE(registry.WriteString("Software\\A", "x", "1"));
  ASSERT_TRUE(registry.WriteString("Software\\A\\B", "y", "2"));
  ASSERT_TRUE(registry.WriteString("Software\\AB", "z", "3"));
  EXPECT_FALSE(registry.DeleteKey("Software\\A")) << "a key with a sub-key stays";
  EXPECT_TRUE(registry.DeleteKey("Software\\A\\B"));
  // Deletes the value written as "x", since names compare without case; the next call finds
  // nothing left and reports false.
  EXPECT_TRUE(registry.DeleteValue("Software\\A", "X"));
  EXPECT_FALSE(registry.DeleteValue("Software\\A", "x"));
  EXPECT_TRUE(registry.KeyExists("Software\\A")) << "a key without values is still a key";
  EXPECT_TRUE(registry.DeleteKey("Software\\A"));
  EXPECT_FALSE(registry.DeleteKey("Software\\A"));
  EXPECT_FALSE(registry.KeyExists("Software\\A"));
  EXPECT_EQ(registry.ReadString("Software\\AB", "z").value_or("-"), "3") << "a sibling with a longer name stays";
  EXPECT_TRUE(registry.CreateKey("Software\\Empty"));
  EXPECT_TRUE(registry.KeyExists("Software\\Empty"));
}

TEST_F(RegistryTest, NamesThatWouldBreakTheFileAreRefused) {
  CRegistry registry(path_);
  // Each name would be misread in the file or make the path of keys ambiguous: a bracket closes
  // the header early, a line break splits it, and a doubled or outer backslash leaves an empty
  // part.
  for (const char* key : {"", "\\Lead", "Trail\\", "Dou\\\\ble", "Br]acket", "Line\nBreak"}) {
    EXPECT_FALSE(registry.WriteString(key, "v", "1")) << key;
    EXPECT_FALSE(registry.CreateKey(key)) << key;
  }
  // An equals sign would cut the name short, and a leading bracket or semicolon would turn the
  // line into a header or comment.
  for (const char* name : {"", "a=b", "[x", ";x", "#x", " x", "tab\t"}) {
    EXPECT_FALSE(registry.WriteString("K", name, "1")) << name;
  }
  EXPECT_FALSE(fs::exists(path_)) << "no refused change reaches the file";
}

TEST_F(RegistryTest, HandWrittenFileWithCommentsAndStrayLinesIsRead) {
  fs::create_directories(fs::path(path_).parent_path());
  // A value before the first header or after a header without its closing bracket belongs to no
  // key and is skipped. The carriage returns around [Key] must not end up in the key or value, and
  // a line without an equals sign adds no name.
  std::ofstream(path_) << "; comment\nstray=1\n[Broken\nlost=1\n[Key]\r\nName=Value\r\nno equals sign\n";
  CRegistry registry(path_);
  EXPECT_EQ(registry.ReadString("Key", "Name").value_or("-"), "Value");
  EXPECT_FALSE(registry.KeyExists("Broken"));
  EXPECT_EQ(registry.ValueNames("Key").size(), 1u);
}

}  // namespace
}  // namespace tavrin
