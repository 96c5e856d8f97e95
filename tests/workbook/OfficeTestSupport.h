#pragma once
// What the tests with the real office share: where the plugin and the office
// are, a work folder, workbooks made by the tests themselves (written as flat
// OpenDocument spreadsheets and converted to .xls by the office), and
// environment settings for the office started by a test.
#include <string>
#include <vector>

namespace tavrin::test {

std::string PluginPath();
// A fresh folder below the test's working folder.
std::string WorkFolder(const std::string& name);

bool WriteTextFile(const std::string& path, const std::string& text);
std::string ReadWholeFile(const std::string& path);
bool CopyWholeFile(const std::string& from, const std::string& to);

// Flat spreadsheets: "Prices" (text, currency, percent, ISO date, formula
// and grouped number cells) and "Offset" (cells only from C3 to D4); and one
// sheet "Long" of long and special texts.
std::string TypedWorkbookFods();
std::string LongTextsFods();

// Converts flat spreadsheets to .xls files beside them with the office's own
// converter (private profile, bounded wait). The paths of the .xls files.
bool ConvertToXls(const std::vector<std::string>& sources, std::vector<std::string>& converted,
                  std::string& error);

// The typed workbook as .xls, made once per test program.
const std::string& TypedWorkbookXls();

// Sets an environment variable until destroyed (LC_ALL: the locale of the
// office started next).
class CEnvGuard {
 public:
  CEnvGuard(const char* name, const char* value);
  ~CEnvGuard();
  CEnvGuard(const CEnvGuard&) = delete;
  CEnvGuard& operator=(const CEnvGuard&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string previous_;
};

}  // namespace tavrin::test
