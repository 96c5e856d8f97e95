/*
 * Reads, rewrites, saves and closes one spreadsheet that a running office holds open, through UNO
 * calls. The methods that return bool catch UNO exceptions and turn them into an error text
 * through the session, which also notices an office that has ended; the helpers beneath them let
 * exceptions pass. Reading measures the used block first, then fills one packed text by one of two
 * routes. Written cells change only the document inside the office until a saving close stores it.
 * Closing drops both document references, so it has to be the last call.
 */
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/db/workbook/OfficePluginAbi.h"
#include "desktop/db/workbook/uno/OfficeSession.h"
#include "desktop/db/workbook/uno/SheetCsv.h"
#include "desktop/db/workbook/uno/UnoText.h"

namespace tavrin::office {
namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// A workbook sheet holds at most this many cells from A1 to its last used
// cell before it is refused (the largest .xls sheet: 65536 x 256).
constexpr int64_t kMostCells = 65536LL * 256;
// Limits the width separately from the cell count: one row of 40000 columns is far below
// kMostCells and is still refused.
constexpr int32_t kMostColumns = 32767;

// Everything a cell can hold but drawing objects.
constexpr sal_Int32 kClearFlags = css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                                  css::sheet::CellFlags::STRING | css::sheet::CellFlags::ANNOTATION |
                                  css::sheet::CellFlags::FORMULA | css::sheet::CellFlags::HARDATTR |
                                  css::sheet::CellFlags::STYLES | css::sheet::CellFlags::EDITATTR |
                                  css::sheet::CellFlags::FORMATTED;
// What makes a cell worth fetching in ReadCellByCell. Notes and formatting are left out, so a cell
// with nothing else reads as empty text.
constexpr sal_Int32 kContentFlags = css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                                    css::sheet::CellFlags::STRING | css::sheet::CellFlags::FORMULA;

// The name has to be plain ASCII, as createFromAscii converts no other encoding.
css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue property;
  property.Name = OUString::createFromAscii(name);
  property.Value = value;
  return property;
}

}  // namespace

// Saving and closing are tried separately, so a failed save still closes the document and its
// changes are lost. The result is true only when both steps succeed.
bool COfficeDocument::Close(bool save, std::string& error) {
  bool done = true;
  try {
    if (save) {
      const Reference<css::util::XModifiable> modifiable(component_, UNO_QUERY);
      // An unchanged document is not stored, which leaves the file on disk untouched. A document
      // that cannot tell whether it changed is stored to be sure.
      if (!modifiable.is() || modifiable->isModified()) {
        Reference<css::frame::XStorable>(component_, UNO_QUERY_THROW)->store();
      }
    }
  } catch (const css::uno::Exception& failure) {
    error = session_.Explain("The workbook cannot be saved", failure);
    done = false;
  }
  try {
    const Reference<css::util::XCloseable> closeable(component_, UNO_QUERY);
    if (closeable.is()) {
      // With true, whoever objects to the close takes over the duty of closing the document later.
      // The objection itself arrives as an exception and is reported below.
      closeable->close(true);
    } else {
      component_->dispose();
    }
  } catch (const css::uno::Exception& failure) {
    // After a failed save its error is kept, because that is the one that tells the user about
    // lost changes.
    if (done) error = session_.Explain("The workbook cannot be closed", failure);
    done = false;
  }
  component_.clear();
  spreadsheet_.clear();
  return done;
}

// The index counts from 0. One out of range makes getByIndex throw, so callers run this inside
// their try block.
Reference<css::sheet::XSpreadsheet> COfficeDocument::Sheet(int32_t index) {
  const Reference<css::container::XIndexAccess> sheets(spreadsheet_->getSheets(), UNO_QUERY_THROW);
  return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(index), UNO_QUERY_THROW);
}

bool COfficeDocument::SheetCount(int32_t& count, std::string& error) {
  try {
    const Reference<css::container::XIndexAccess> sheets(spreadsheet_->getSheets(), UNO_QUERY_THROW);
    count = sheets->getCount();
    return true;
  } catch (const css::uno::Exception& failure) {
    error = session_.Explain("The sheets cannot be counted", failure);
    return false;
  }
}

bool COfficeDocument::SheetName(int32_t index, std::string& name, std::string& error) {
  try {
    name = ToUtf8(Reference<css::container::XNamed>(Sheet(index), UNO_QUERY_THROW)->getName());
    return true;
  } catch (const css::uno::Exception& failure) {
    error = session_.Explain("The sheet name cannot be read", failure);
    return false;
  }
}

bool COfficeDocument::ReadSheet(int32_t index, int32_t mode, int32_t& rows, int32_t& columns, std::string& packed,
                                std::string& error) {
  try {
    const Reference<css::sheet::XSpreadsheet> sheet = Sheet(index);
    // The last used cell; the block reaches from A1 to it.
    const Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    const css::table::CellRangeAddress end =
        Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    // The end address counts from 0 and is inclusive: a last used cell C5 has EndRow 4 and
    // EndColumn 2, which gives 5 rows and 3 columns.
    rows = end.EndRow + 1;
    columns = end.EndColumn + 1;
    // The product is taken in 64 bits, since 1048576 rows by 16384 columns would overflow 32. On
    // refusal rows and columns keep the measured size, but packed is not filled.
    if (columns > kMostColumns || static_cast<int64_t>(rows) * columns > kMostCells) {
      error = "The sheet is too large (" + std::to_string(rows) + " rows, " + std::to_string(columns) + " columns)";
      return false;
    }
    if (mode == kTavrinReadCellByCell) {
      ReadCellByCell(sheet, rows, columns, packed);
    } else {
      ReadBulk(index, rows, columns, packed);
    }
    return true;
  } catch (const css::uno::Exception& failure) {
    error = session_.Explain("The sheet cannot be read", failure);
    return false;
  }
}

void COfficeDocument::ReadBulk(int32_t index, int32_t rows, int32_t columns, std::string& packed) {
  // One export of the sheet as the office shows it (formatted texts, UTF-8,
  // every text quoted) instead of one round trip per cell. The export names
  // its file after the sheet, so it goes into a folder of its own.
  const std::filesystem::path folder = session_.ScratchFile("");
  std::filesystem::create_directories(folder);
  // The filter counts sheets from 1, so index 2 ends the options with 3.
  const std::string options = "44,34,76,1,,0,true,true,true,false,false," + std::to_string(index + 1);
  css::uno::Sequence<css::beans::PropertyValue> properties(3);
  properties.getArray()[0] = Property("FilterName", css::uno::Any(OUString("Text - txt - csv (StarCalc)")));
  properties.getArray()[1] = Property("FilterOptions", css::uno::Any(FromUtf8(options)));
  properties.getArray()[2] = Property("Overwrite", css::uno::Any(true));
  std::string csv;
  bool found = false;
  try {
    Reference<css::frame::XStorable>(component_, UNO_QUERY_THROW)
        ->storeToURL(FromUtf8(FileUrl((folder / "sheet.csv").string())), properties);
    // The folder holds nothing but this export, so its file is found by listing, without having to
    // work out the name the office gave it.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      csv = text.str();
      found = true;
    }
  } catch (...) {
    std::filesystem::remove_all(folder);
    throw;
  }
  std::filesystem::remove_all(folder);
  // Thrown as a UNO exception so that ReadSheet reports it like a failed call.
  if (!found) throw css::uno::RuntimeException(OUString("The sheet export wrote no file"));
  packed = PackCsvCells(csv, rows, columns);
}

// Costs a round trip for each filled cell, but none for empty ones, which keep the empty text they
// start with.
void COfficeDocument::ReadCellByCell(const Reference<css::sheet::XSpreadsheet>& sheet, int32_t rows,
                                     int32_t columns, std::string& packed) {
  std::vector<std::string> cells(static_cast<size_t>(rows) * columns);
  const Reference<css::table::XCellRange> block = sheet->getCellRangeByPosition(0, 0, columns - 1, rows - 1);
  const Reference<css::sheet::XSheetCellRanges> filled =
      Reference<css::sheet::XCellRangesQuery>(block, UNO_QUERY_THROW)->queryContentCells(kContentFlags);
  for (const css::table::CellRangeAddress& area : filled->getRangeAddresses()) {
    for (sal_Int32 row = area.StartRow; row <= area.EndRow && row < rows; ++row) {
      for (sal_Int32 column = area.StartColumn; column <= area.EndColumn && column < columns; ++column) {
        const Reference<css::text::XText> text(sheet->getCellByPosition(column, row), UNO_QUERY_THROW);
        // Cells lie row by row: with 3 columns, row 2 and column 1 go to index 7.
        cells[static_cast<size_t>(row) * columns + column] = ToUtf8(text->getString());
      }
    }
  }
  packed.clear();
  // A zero byte ends each cell, the last one and empty ones included. A 2 by 2 block of a, empty,
  // empty, b packs into 6 bytes: a, three zero bytes, b, one zero byte.
  for (const std::string& cell : cells) {
    packed += cell;
    packed += '\0';
  }
}

// Clears from A1 first, then writes from A1, so old cells beyond a smaller new block vanish too.
// The values lie row by row and must number at least rows times columns, which is not checked
// here. A failure between the two steps leaves the sheet cleared in the office, though not yet in
// the file.
bool COfficeDocument::WriteBlock(int32_t index, int32_t clearRows, int32_t clearColumns,
                                 const std::vector<std::string>& values, int32_t rows, int32_t columns,
                                 std::string& error) {
  try {
    const Reference<css::sheet::XSpreadsheet> sheet = Sheet(index);
    // The cleared block may reach one column past the used ones, but never
    // past the sheet.
    const Reference<css::table::XColumnRowRange> lines(sheet, UNO_QUERY_THROW);
    clearColumns = std::min(clearColumns, lines->getColumns()->getCount());
    clearRows = std::min(clearRows, lines->getRows()->getCount());
    // A zero count would ask for a range ending at position -1, which the office rejects.
    if (clearRows > 0 && clearColumns > 0) {
      Reference<css::sheet::XSheetOperation>(sheet->getCellRangeByPosition(0, 0, clearColumns - 1, clearRows - 1),
                                             UNO_QUERY_THROW)
          ->clearContents(kClearFlags);
    }
    if (rows > 0 && columns > 0) {
      // The rows are gathered here and sent in one call instead of one round trip per cell. The
      // array must have exactly the shape of the target range.
      css::uno::Sequence<css::uno::Sequence<OUString>> data(rows);
      for (int32_t row = 0; row < rows; ++row) {
        css::uno::Sequence<OUString> line(columns);
        for (int32_t column = 0; column < columns; ++column) {
          line.getArray()[column] = FromUtf8(values[static_cast<size_t>(row) * columns + column]);
        }
        data.getArray()[row] = line;
      }
      // Texts are taken as if entered as formulas: "=A1+1" becomes a formula, "12" a number, and
      // an empty text leaves the cell empty.
      Reference<css::sheet::XCellRangeFormula>(sheet->getCellRangeByPosition(0, 0, columns - 1, rows - 1),
                                               UNO_QUERY_THROW)
          ->setFormulaArray(data);
    }
    return true;
  } catch (const css::uno::Exception& failure) {
    error = session_.Explain("The values cannot be written", failure);
    return false;
  }
}

}  // namespace tavrin::office
