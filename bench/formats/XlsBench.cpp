// Prints how long the spreadsheet reader takes to open a workbook of 20
// sheets and to read its 50,000-row sheet. The workbook is written here.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "odbc-driver/formats/xls/XlsWorkbook.h"
#include "tests/formats/BiffWriter.h"

using namespace tavrin;
using namespace tavrin::test;
using Clock = std::chrono::steady_clock;

// Dividing by a duration of milliseconds held in a double keeps the fraction, so 1,250,000 ns
// comes out as 1.25.
static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int main() {
  constexpr unsigned kRows = 50000, kSheets = 20;
  std::vector<std::string> strings;
  for (unsigned i = 0; i < 1000; ++i) strings.push_back("item " + std::to_string(i));
  // Lands at index 1000, after the items 0 to 999. The header cell of column 0 refers to it by
  // that number, so adding strings before it breaks the header.
  strings.push_back("Name");
  std::vector<SheetSpec> sheets;
  sheets.push_back({"Big", [&](CBiffWriter& w) {
    const char* names[] = {"Id", "Price", "When", "Flag", "Note"};
    w.LabelSst(0, 0, kXfGeneral, 1000);
    for (unsigned c = 1; c < 6; ++c) w.Label(0, c, names[c - 1]);
    for (unsigned r = 1; r <= kRows; ++r) {
      w.LabelSst(r, 0, kXfGeneral, r % 1000);
      // Packs a whole number into an RK value: the number sits above two flag bits and the 2 marks
      // it as an integer, so row 3 is stored as 14.
      w.Rk(r, 1, kXfGeneral, (r << 2) | 2);
      w.Number(r, 2, kXfGeneral, r * 1.25);
      w.Number(r, 3, kXfDate, 36526 + r % 5000);
      w.BoolErr(r, 4, r % 2, false);
      w.Label(r, 5, "note " + std::to_string(r));
    }
  }});
  // Starts at 1 because "Big" already counts as the first sheet; the small ones are named Sheet2
  // to Sheet20.
  for (unsigned s = 1; s < kSheets; ++s)
    sheets.push_back({"Sheet" + std::to_string(s + 1), [](CBiffWriter& w) {
      w.Label(0, 0, "A");
      w.Label(0, 1, "B");
      for (unsigned r = 1; r <= 200; ++r) {
        w.Number(r, 0, kXfGeneral, r);
        w.Label(r, 1, "row " + std::to_string(r));
      }
    }});
  std::string file = BuildWorkbook(sheets, [&](CBiffWriter& w) { w.Sst(strings); }, 12);
  std::printf("workbook: %u sheets, %.1f MB, a sheet of %u rows x 6 columns\n", kSheets, file.size() / 1048576.0, kRows);

  // Start values larger than any real time, so the first run replaces them. The minimum of five
  // runs drops runs slowed by other work on the machine.
  double bestOpen = 1e300, bestRead = 1e300;
  std::size_t rows = 0;
  for (int run = 0; run < 5; ++run) {
    auto t0 = Clock::now();
    XlsOpenResult opened = CXlsWorkbook::Open(file);
    auto t1 = Clock::now();
    if (!opened.workbook) {
      std::printf("cannot open: %s\n", opened.error.c_str());
      return 1;
    }
    XlsTableResult table = opened.workbook->ReadTable("Big$");
    auto t2 = Clock::now();
    rows = table.table.rows.size();
    bestOpen = std::min(bestOpen, Ms(t1 - t0));
    bestRead = std::min(bestRead, Ms(t2 - t1));
  }
  std::printf("open (lists %u sheets): %.2f ms\n", kSheets, bestOpen);
  // The time is in milliseconds, so it is divided by 1000 first: 50,000 rows in 250 ms print as
  // 200,000 rows/s.
  std::printf("read Big$ (%zu rows): %.2f ms, %.0f rows/s\n", rows, bestRead, rows / (bestRead / 1000.0));
  return 0;
}
