#pragma once
// Reads the comma-separated export of a sheet (fields quoted with '"', a
// doubled quote inside a quoted field, rows ended by LF or CR LF; a field may
// hold line breaks when quoted) into a rows x columns block of texts, each
// ended by a NUL, in row order. Missing cells are empty; cells beyond the
// block are dropped.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::office {

std::string PackCsvCells(std::string_view csv, int32_t rows, int32_t columns);

}  // namespace tavrin::office
