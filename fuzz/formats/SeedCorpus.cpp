// Writes the seed workbooks of the spreadsheet fuzz target into the folder
// given as the argument (run by hand when the seeds should change).
#include <fstream>
#include <string>

#include "tests/formats/BiffWriter.h"

using namespace tavrin::test;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  auto save = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  };
  // Every kind of cell, shared strings, a format and a named range.
  save("cells.xls", BuildWorkbook(
      {{"Data", [](CBiffWriter& w) {
          w.LabelSst(0, 0, kXfGeneral, 0);
          w.Label(0, 1, "When");
          w.Label(0, 2, "Flag");
          w.Number(1, 0, kXfGeneral, 1.5);
          w.Number(1, 1, kXfDate, 36526);
          w.BoolErr(1, 2, 1, false);
          w.Rk(2, 0, kXfGeneral, (7u << 2) | 2);
          w.Number(2, 1, kXfCustom, 36526.25);
          w.BoolErr(2, 2, 7, true);
          w.Record(0x00BD, CBiffBytes().U16(3).U16(0).U16(kXfGeneral).U32(0x3FF00000).U16(kXfGeneral).U32(0x0A).U16(1));
          w.Formula(4, 0, kXfGeneral, CBiffBytes().U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0xFFFF));
          w.String("text result");
        }},
       {"Empty", {}}},
      [](CBiffWriter& w) {
        w.Sst({"Name", "Zoë €"});
        w.Format(164, "yyyy-mm-dd hh:mm");
        w.Record(0x01AE, CBiffBytes().U16(2).U16(0x0401));
        w.Record(0x0017, CBiffBytes().U16(1).U16(0).U16(0).U16(0));
        w.Record(0x0018, CBiffBytes().U16(0).U8(0).U8(5).U16(11).U16(0).U16(0).U32(0).U8(0).Raw("Block")
                             .U8(0x3B).U16(0).U16(0).U16(3).U16(0).U16(2));
      }));
  // 1904 dates and a string continued in a second record.
  save("continue.xls", BuildWorkbook(
      {{"S", [](CBiffWriter& w) {
          w.LabelSst(0, 0, kXfGeneral, 0);
          w.Number(1, 0, kXfDate, 1);
        }}},
      [](CBiffWriter& w) {
        w.Record(0x0022, CBiffBytes().U16(1));
        w.Record(0x00FC, CBiffBytes().U32(1).U32(1).U16(6).U8(0).Raw("abc"));
        w.Record(0x003C, CBiffBytes().U8(1).U16('d').U16(0xE9).U16(0x20AC));
      }));
  // Large sectors.
  save("sectors4096.xls", BuildWorkbook({{"Big", [](CBiffWriter& w) {
    w.Label(0, 0, "n");
    for (unsigned r = 1; r < 400; ++r) w.Number(r, 0, kXfGeneral, r);
  }}}, {}, 12));
  return 0;
}
