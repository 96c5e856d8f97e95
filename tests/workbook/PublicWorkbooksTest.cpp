// Public sample workbooks read through the office, checked against an
// independent reader (python3-xlrd: sheet names, sizes, text cells) and
// against the office's own cell-by-cell answers (every displayed text).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "platform/ProgramStart.h"
#include "platform/Prompt.h"
#include "tests/workbook/OfficeTestSupport.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

// Holds one sheet as the independent reader reported it. The keys of texts are row and column
// counted from 0, as the test hands them straight to GetValueText. Only cells that had a text line
// are present, so a cell missing here is not compared with the reference.
struct ReferenceSheet {
  std::string name;
  int32_t rows = 0;
  int32_t columns = 0;
  std::map<std::pair<int32_t, int32_t>, std::string> texts;
};

// Undoes the backslash escapes that let a tab or line break travel inside one tab-separated line.
// Any other escaped character stands for itself, so two backslashes become one, and a lone
// backslash at the end of the text is kept.
std::string Unescape(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// getline yields nothing after a final tab, so an empty last field is lost: "T<tab>0<tab>2<tab>"
// gives three fields, not four. ReadReference allows for this.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  return fields;
}

// What xlrd reads; false when it cannot read the file.
bool ReadReference(const std::string& xls, const std::string& output, std::vector<ReferenceSheet>& sheets) {
  StartRequest request;
  request.program = "/usr/bin/python3";
  request.arguments = {std::string(getenv("TAVRIN_SOURCE_DIR")) + "/tests/workbook/xlrd_sheets.py", xls, output};
  std::string error;
  pid_t pid = 0;
  if (!StartProgram(request, error, &pid)) return false;
  // No exit code means there is no finished program to judge, so the child is killed rather than
  // left running beside the rest of the test.
  const std::optional<int> code = WaitForProgram(pid, 60000);
  if (!code) kill(pid, SIGKILL);
  // An empty optional also compares unequal to 0, so this one test covers both the killed program
  // and one that ended with an error.
  if (code != 0) return false;
  std::stringstream text(test::ReadWholeFile(output));
  std::string line;
  while (std::getline(text, line)) {
    const std::vector<std::string> fields = Fields(line);
    // An S line opens a sheet with its name, rows and columns, and the T lines after it belong to
    // that sheet. A T line before the first S line has no sheet to go to and is passed over.
    if (fields.size() == 4 && fields[0] == "S") {
      sheets.push_back({Unescape(fields[1]), std::stoi(fields[2]), std::stoi(fields[3]), {}});
    } else if (fields.size() >= 3 && fields[0] == "T" && !sheets.empty()) {
      // With only three fields the text was empty and Fields dropped it. The cell is still
      // recorded, so the office must show it as empty too.
      sheets.back().texts[{std::stoi(fields[1]), std::stoi(fields[2])}] = fields.size() > 3 ? Unescape(fields[3]) : "";
    }
  }
  return true;
}

// Each sample passes two checks. The texts the reader gives after SelectSheet must equal those of
// a separate cell-by-cell read, and where xlrd could read the file, sizes and text cells must
// match it as well. A file xlrd cannot read still gets the first check.
TEST(PublicWorkbooks, ReadLikeAnIndependentReaderAndTheOfficeCellByCell) {
  const char* fixtures = getenv("TAVRIN_FIXTURES");
  if (fixtures == nullptr || !std::filesystem::is_directory(std::string(fixtures) + "/xls")) {
    GTEST_SKIP() << "no public sample workbooks (TAVRIN_FIXTURES/xls)";
  }
  test::CEnvGuard locale("LC_ALL", "C.UTF-8");
  CScriptedPrompt prompt;
  CPromptGuard guard(prompt);
  const std::string work = test::WorkFolder("public");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(fixtures) + "/xls")) {
    if (entry.path().extension() == ".xls") files.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order; sorting makes every run visit the samples in the same
  // one.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  // Counts the workbooks xlrd could read. Without the check on it at the end, a machine lacking
  // python3-xlrd would pass with no reference comparison made at all.
  int compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CExcelWorkbook workbook;
    workbook.SetPluginLocation(test::PluginPath());
    workbook.SetStartTimeout(120000);
    std::string errorText;
    ASSERT_EQ(workbook.Open(file, &errorText, 1), 1) << workbook.LastError();
    std::vector<std::string> names;
    workbook.ListSheets(names);
    ASSERT_FALSE(names.empty());

    std::vector<ReferenceSheet> reference;
    const bool referenced = ReadReference(file, work + "/reference.txt", reference);
    // xlrd lists worksheets only; the office shows a chart sheet as a sheet
    // of its own. Every worksheet must be there, in the same order.
    std::map<std::string, const ReferenceSheet*> byName;
    if (referenced) {
      std::vector<std::string> worksheets;
      // An office sheet unknown to xlrd, such as a chart, finds no partner and is left out. With
      // three office sheets of which one is a chart, two names remain, and xlrd must have reported
      // two sheets.
      for (const std::string& name : names) {
        for (const ReferenceSheet& sheet : reference) {
          if (sheet.name == name) {
            worksheets.push_back(name);
            // The pointers stay valid because reference is not changed after this and lives as
            // long as byName does.
            byName[name] = &sheet;
          }
        }
      }
      ASSERT_EQ(worksheets.size(), reference.size());
      ++compared;
    }
    CExcelSheetReader reader;
    for (size_t index = 0; index < names.size(); ++index) {
      SCOPED_TRACE(names[index]);
      ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), names[index]), 1) << reader.LastError();
      // The office read cell by cell gives the same texts as in one go.
      int32_t rows = 0;
      int32_t columns = 0;
      std::string texts;
      ASSERT_TRUE(workbook.Worksheets()->ReadTexts(static_cast<int32_t>(index), kTavrinReadCellByCell, rows, columns,
                                                   texts));
      ASSERT_EQ(rows, reader.GetRowCount());
      ASSERT_EQ(columns, reader.GetColumnCount());
      // The block holds the cells row by row, each text ended by a zero byte, and at is the start
      // of the next one. For "a", "" and "b" it moves from 0 to 2, 3 and 5, so empty cells keep
      // their place.
      size_t at = 0;
      for (int32_t row = 0; row < rows; ++row) {
        for (int16_t column = 0; column < columns; ++column) {
          const std::string cell(texts.c_str() + at);
          at += cell.size() + 1;
          ASSERT_EQ(reader.GetValueText(row, column), cell) << "row " << row << " column " << column;
        }
      }
      // Chart sheets, and all sheets of a workbook xlrd could not read, have no reference and end
      // their checks here.
      if (byName.count(names[index]) == 0) continue;
      const ReferenceSheet& sheet = *byName[names[index]];
      // An empty sheet still has its first cell, as the application counts.
      EXPECT_EQ(reader.GetRowCount(), std::max(sheet.rows, 1));
      EXPECT_EQ(reader.GetColumnCount(), std::max(sheet.columns, 1));
      for (const auto& [cell, text] : sheet.texts) {
        EXPECT_EQ(reader.GetValueText(cell.first, static_cast<int16_t>(cell.second)), text)
            << "row " << cell.first << " column " << cell.second;
      }
    }
    EXPECT_TRUE(workbook.Close());
  }
  EXPECT_GT(compared, 0) << "xlrd read none of the samples";
  // Opening and reading the samples must not have put a single message before the user.
  EXPECT_TRUE(prompt.asked.empty());
}

}  // namespace
}  // namespace tavrin
