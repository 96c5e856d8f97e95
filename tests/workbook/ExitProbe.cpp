// A program that opens a workbook through the office and ends without
// closing it, the normal way or killed, so a test can see the office end
// with it.
//   workbook_exit_probe PLUGIN WORKBOOK PIDFILE exit|kill
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "desktop/db/workbook/ExcelWorkbook.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  // Never closed: the program ends with the workbook open.
  auto* workbook = new tavrin::CExcelWorkbook;
  workbook->SetPluginLocation(argv[1]);
  workbook->SetStartTimeout(120000);
  std::string errorText;
  if (workbook->Open(argv[2], &errorText, 1) != 1) return 3;
  std::ofstream(argv[3]) << workbook->OfficeProcessId() << "\n";
  if (std::string(argv[4]) == "kill") raise(SIGKILL);
  std::exit(0);
}
