#pragma once
// Writes a text table back in the file's own form: its delimiter (or fixed
// widths), quoting, header line, line ends, byte-order mark and code page,
// through a temporary file renamed into place.
#include <memory>
#include <string>
#include <string_view>

#include "odbc-driver/CsvFormat.h"
#include "odbc-driver/TableProvider.h"

namespace tavrin {

// How the file at hand is written, as far as the reader does not keep it.
struct TextLayout {
  enum Quoting { Minimal, NonNumeric, All };
  bool byteOrderMark = false;
  std::string lineEnd = "\r\n";
  std::string leadingLines;  // empty lines before the first record, as they stand
  std::string headerLine;    // the header record's bytes as they stand, without the line end
  Quoting quoting = Minimal;
};

// Finds the layout of `raw` (the whole file) read with `format` (as resolved
// by the reader: delimiter and header known).
TextLayout DetectTextLayout(std::string_view raw, const TextFormat& format);

// The file image for `rows`. False with a message when a value cannot be
// written (too wide for a fixed-width column, a character the code page
// lacks, a line break in a fixed-width file).
bool BuildTextImage(const TextFormat& format, const TextLayout& layout, CTableSource& rows, std::string& out,
                    std::string& error);

// Reads the file at `path` with `format` (from schema.ini and the file
// name) to learn its form, and writes `rows` to a temporary file beside it;
// Commit renames it into place.
std::unique_ptr<CPendingWrite> PrepareTextWrite(const std::string& path, const TextFormat& format, CTableSource& rows,
                                                std::string& error);

}  // namespace tavrin
