#pragma once
// The benchmark data set (rows × I1..I4 integers, D1, D2 doubles, T1..T4
// texts) written in each source's own form.
#include <string>

namespace tavrin::bench {

// A .csv file with a header line.
bool WriteCsv(const std::string& path, int rows);
// A dBase III table: N fields for the numbers, C fields for the texts.
bool WriteDbf(const std::string& path, int rows);
// SQL that creates table `bench` and fills it (multi-row INSERTs); `doubles`
// names the server's double type.
bool WriteFillSql(const std::string& path, int rows, const std::string& doubles);
// An Excel 97-2003 workbook whose first sheet holds a header row and the rows.
bool WriteXls(const std::string& path, int rows);

}  // namespace tavrin::bench
