/*
 * Writes one benchmark table as CSV, dBase, SQL or Excel. The writers take their names and values
 * from the same cell functions, which depend only on row and column, so equal row counts give the
 * same data in each format and on each run. Columns come in a fixed order: four integers, two
 * doubles, four texts. Success is the state of the output stream after the last write.
 */
#include "bench/export/BenchData.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench/export/BenchRun.h"
#include "tests/formats/BiffWriter.h"

namespace tavrin::bench {
namespace {

// Two decimals lose nothing here: the first double column ends in .25 or .75 and the second counts
// in hundredths.
std::string NumberText(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

}  // namespace

bool WriteCsv(const std::string& path, int rows) {
  std::ofstream out(path, std::ios::binary);
  for (int c = 0; c < 10; ++c) out << (c ? "," : "") << kColumnNames[c];
  out << "\r\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 4; ++c) out << IntegerCell(r, c) << ",";
    out << NumberText(DoubleCell(r, 0)) << "," << NumberText(DoubleCell(r, 1));
    // The quotes are needed because T2 contains a comma, as in "1 Market Street, Town 0". None of
    // the texts holds a quote, so nothing has to be doubled.
    for (int c = 0; c < 4; ++c) out << ",\"" << TextCell(r, c) << "\"";
    out << "\r\n";
  }
  return static_cast<bool>(out);
}

bool WriteDbf(const std::string& path, int rows) {
  struct Field {
    char type;
    int length, decimals;
  };
  const Field fields[10] = {{'N', 10, 0}, {'N', 10, 0}, {'N', 10, 0}, {'N', 10, 0}, {'N', 14, 2},
                            {'N', 10, 2}, {'C', 20, 0}, {'C', 40, 0}, {'C', 60, 0}, {'C', 10, 0}};
  // Starts at 1 for the deletion flag that leads each record; with the widths 40 + 24 + 130 the
  // record is 195 bytes long.
  int recordLength = 1;
  for (const Field& f : fields) recordLength += f.length;
  const int headerLength = 32 + 32 * 10 + 1;
  std::string header(32, '\0');
  header[0] = 0x03;
  // A fixed last-update date, its year counted from 1900, keeps the file's bytes independent of
  // the day it is made.
  header[1] = 126;
  header[2] = 6;
  header[3] = 1;
  // Little-endian, as dBase stores it: 65,000 rows is 0xFDE8 and becomes E8 FD 00 00.
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((static_cast<unsigned>(rows) >> (8 * i)) & 0xFF);
  header[8] = static_cast<char>(headerLength & 0xFF);
  header[9] = static_cast<char>(headerLength >> 8);
  header[10] = static_cast<char>(recordLength & 0xFF);
  header[11] = static_cast<char>(recordLength >> 8);
  header[29] = 0x03;  // Windows-1252
  for (int i = 0; i < 10; ++i) {
    std::string d(32, '\0');
    std::memcpy(&d[0], kColumnNames[i], std::strlen(kColumnNames[i]));
    d[11] = fields[i].type;
    d[16] = static_cast<char>(fields[i].length);
    d[17] = static_cast<char>(fields[i].decimals);
    header += d;
  }
  header += '\r';
  std::ofstream out(path, std::ios::binary);
  out << header;
  std::string record;
  char cell[96];
  for (int r = 0; r < rows; ++r) {
    // A space in the flag byte marks the record as not deleted.
    record.assign(1, ' ');
    for (int c = 0; c < 10; ++c) {
      const Field& f = fields[c];
      if (c < 4) {
        std::snprintf(cell, sizeof cell, "%*lld", f.length, IntegerCell(r, c));
      } else if (c < 6) {
        std::snprintf(cell, sizeof cell, "%*.2f", f.length, DoubleCell(r, c - 4));
      } else {
        // Pads and cuts to the exact width. Records must all be equally long, because a reader
        // finds row r at header length + r * record length.
        std::snprintf(cell, sizeof cell, "%-*.*s", f.length, f.length, TextCell(r, c - 6).c_str());
      }
      record += cell;
    }
    out << record;
  }
  out << '\x1A';
  return static_cast<bool>(out);
}

bool WriteFillSql(const std::string& path, int rows, const std::string& doubles) {
  std::ofstream out(path, std::ios::binary);
  out << "DROP TABLE IF EXISTS bench;\nCREATE TABLE bench (I1 INTEGER, I2 INTEGER, I3 INTEGER, I4 INTEGER, D1 "
      << doubles << ", D2 " << doubles << ", T1 VARCHAR(20), T2 VARCHAR(40), T3 VARCHAR(60), T4 VARCHAR(10));\n";
  for (int r = 0; r < rows; ++r) {
    // Starts a new INSERT every 1000 rows: 2500 rows become statements of 1000, 1000 and 500, the
    // last closed by the r + 1 == rows test below.
    out << (r % 1000 == 0 ? "INSERT INTO bench VALUES\n(" : ",\n(");
    for (int c = 0; c < 4; ++c) out << IntegerCell(r, c) << ",";
    out << NumberText(DoubleCell(r, 0)) << "," << NumberText(DoubleCell(r, 1));
    for (int c = 0; c < 4; ++c) out << ",'" << TextCell(r, c) << "'";
    out << ")";
    if (r % 1000 == 999 || r + 1 == rows) out << ";\n";
  }
  return static_cast<bool>(out);
}

bool WriteXls(const std::string& path, int rows) {
  const std::string file = test::BuildWorkbook(
      {{"Sheet1",
        [rows](test::CBiffWriter& w) {
          for (unsigned c = 0; c < 10; ++c) w.Label(0, c, kColumnNames[c]);
          for (int r = 0; r < rows; ++r) {
            // Sheet row 0 holds the names, so data row 0 goes to sheet row 1. As an RK value the
            // number 5 is stored as 5 << 2 | 2 = 22.
            const unsigned row = static_cast<unsigned>(r + 1);
            // Whole numbers as Excel stores them: RK values (integer flag).
            for (unsigned c = 0; c < 4; ++c)
              w.Rk(row, c, test::kXfGeneral, static_cast<std::uint32_t>(IntegerCell(r, static_cast<int>(c)) << 2) | 2);
            w.Number(row, 4, test::kXfGeneral, DoubleCell(r, 0));
            w.Number(row, 5, test::kXfGeneral, DoubleCell(r, 1));
            for (unsigned c = 0; c < 4; ++c) w.Label(row, 6 + c, TextCell(r, static_cast<int>(c)));
          }
        }}},
      {}, 9);
  std::ofstream out(path, std::ios::binary);
  out << file;
  return static_cast<bool>(out);
}

}  // namespace tavrin::bench
