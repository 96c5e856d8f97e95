// Prints how long the office takes for a workbook: starting it and opening
// a workbook, selecting a 10,000 x 10 sheet (its texts read in one export),
// building every record of it, and - for comparison - reading the same
// sheet cell by cell.
//   workbook_bench [plugin path] [rows] [columns]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A flat spreadsheet of numbers, texts and currency cells.
std::string MakeSheet(int rows, int columns) {
  // The currency cells below refer to the style named "c" by name, and SelectSheet in main looks
  // for the table name "Big"; neither can be renamed here alone.
  std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles><number:currency-style style:name="N"><number:currency-symbol>$</number:currency-symbol><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:currency-style><style:style style:name="c" style:family="table-cell" style:data-style-name="N"/></office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Big">
)";
  for (int row = 0; row < rows; ++row) {
    text += "<table:table-row>";
    for (int column = 0; column < columns; ++column) {
      // Numbers the cells row by row, so no two share a value. With ten columns, row 2 column 4 is
      // 24.
      const std::string value = std::to_string(row * columns + column);
      // The kinds repeat every three columns. In row 2 of a ten-column sheet, column 3 is the text
      // "Item 23", column 4 the number 24.25 and column 5 the currency value 25.5.
      switch (column % 3) {
        case 0:
          text += "<table:table-cell office:value-type=\"string\"><text:p>Item " + value + "</text:p></table:table-cell>";
          break;
        case 1:
          text += "<table:table-cell office:value-type=\"float\" office:value=\"" + value + ".25\"/>";
          break;
        default:
          text += "<table:table-cell table:style-name=\"c\" office:value-type=\"currency\" office:currency=\"USD\" "
                  "office:value=\"" + value + ".5\"/>";
      }
    }
    text += "</table:table-row>\n";
  }
  return text + "</table:table></office:spreadsheet></office:body></office:document>\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments go by position, so a row count can only be given after a plugin path, and a
  // column count after both.
  const std::string plugin = argc > 1 ? argv[1] : "";
  const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int columns = argc > 3 ? std::atoi(argv[3]) : 10;
  const std::string path = (std::filesystem::temp_directory_path() / "tavrin-workbook-bench.fods").string();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the office opens it.
  std::ofstream(path) << MakeSheet(rows, columns);

  tavrin::CExcelWorkbook workbook;
  workbook.SetPluginLocation(plugin);
  std::string errorText;
  // Started after the sheet has been made and written, so only the work inside Open is counted.
  auto started = Clock::now();
  if (workbook.Open(path, &errorText, 1) != 1) {
    std::printf("cannot open the workbook: %s %s\n", errorText.c_str(), workbook.LastError().c_str());
    return 1;
  }
  std::printf("office start and workbook open: %.0f ms (target 3000 ms)\n", Milliseconds(started));

  tavrin::CExcelSheetReader reader;
  started = Clock::now();
  if (reader.SelectSheet(workbook.Worksheets(), "Big") != 1) {
    std::printf("cannot select the sheet: %s\n", reader.LastError().c_str());
    return 1;
  }
  // Taken before printing, so the output and the size queries in it do not count.
  const double selectMs = Milliseconds(started);
  std::printf("select sheet %d x %d (texts read in one export): %.0f ms\n", reader.GetRowCount(),
              reader.GetColumnCount(), selectMs);

  started = Clock::now();
  std::vector<uint8_t> record;
  size_t bytes = 0;
  // Opens the run of BuildRecord calls that EndRecords closes; both lie within the measured time.
  reader.BeginRecords();
  // One buffer serves all rows, which spares an allocation for each record. The returned lengths
  // add up to the byte total printed below.
  for (int32_t row = 0; row < reader.GetRowCount(); ++row) bytes += reader.BuildRecord(row, record);
  reader.EndRecords();
  std::printf("build %d records (%zu bytes) after selection: %.1f ms (target 1000 ms)\n", reader.GetRowCount(), bytes,
              Milliseconds(started));

  started = Clock::now();
  int32_t readRows = 0;
  int32_t readColumns = 0;
  std::string texts;
  // Reads sheet 0, the only one in the file, and reports its size through readRows and
  // readColumns. If the read fails, the comparison line is left out and the program goes on.
  if (workbook.Worksheets()->ReadTexts(0, kTavrinReadCellByCell, readRows, readColumns, texts)) {
    const double cellMs = Milliseconds(started);
    // The row count is made a double before multiplying, so the product cannot overflow an int.
    // For 10,000 x 10 cells, 5000 ms come out as 0.050 ms a cell.
    std::printf("same sheet cell by cell: %.0f ms (%.3f ms a cell)\n", cellMs,
                cellMs / (static_cast<double>(readRows) * readColumns));
  }
  started = Clock::now();
  // Closed before the file is removed below, so the office no longer has the workbook open when
  // its file goes away.
  workbook.Close();
  std::printf("close and end the office: %.0f ms\n", Milliseconds(started));
  std::filesystem::remove(path);
  return 0;
}
