#pragma once
// The sheet collection of an open workbook, as the workbook hands it to a
// sheet reader. Once the workbook is closed the collection is detached and
// every call fails, so a reader that outlives its workbook stays safe.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/workbook/OfficePlugin.h"

namespace tavrin {

class CExcelSheets {
 public:
  CExcelSheets(const COfficePlugin& plugin, TavrinOfficeDocument* document) : plugin_(&plugin), document_(document) {}

  bool IsAttached() const { return document_ != nullptr; }
  void Detach() {
    plugin_ = nullptr;
    document_ = nullptr;
  }

  // Number of sheets; -1 when it cannot be read.
  int32_t Count(std::string* error = nullptr) const;
  // Name of sheet index (from 0).
  bool Name(int32_t index, std::string& name, std::string* error = nullptr) const;
  // The displayed texts of a sheet from A1 to its last used cell, rows x
  // columns NUL-ended texts in row order (mode: kTavrinReadBulk or
  // kTavrinReadCellByCell).
  bool ReadTexts(int32_t index, int32_t mode, int32_t& rows, int32_t& columns, std::string& texts,
                 std::string* error = nullptr) const;
  // Clears A1 to (clearRows, clearColumns), then puts rows x columns values
  // (row order) from A1.
  bool WriteBlock(int32_t index, int32_t clearRows, int32_t clearColumns, const std::vector<std::string>& values,
                  int32_t rows, int32_t columns, std::string* error = nullptr) const;

 private:
  const COfficePlugin* plugin_;
  TavrinOfficeDocument* document_;
};

}  // namespace tavrin
