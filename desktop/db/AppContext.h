#pragma once
// The shared state of a run that the data layers read and write. The
// application object owns one; the data layer reaches it without Qt.
#include <cstdint>
#include <functional>
#include <string>

namespace tavrin {

struct CAppContext {
  // Selects the handheld platform: 0 Windows Mobile, 1 Palm, 2 Nokia S60,
  // 3 file only, 4 BlackBerry.
  uint8_t edition = 0;
  // Base folder of every file the program uses.
  std::string workingFolder;
  // 1 while the restore dialog is open (a preview grid's header click then
  // does not sort).
  uint32_t restoreDialogOpen = 0;
  // 2 desktop to handheld, 1 handheld to desktop, 0 not chosen.
  uint32_t syncDirection = 0;
  // Name of the first ticked table, at most 31 characters.
  std::string currentTableName;
  // The source was opened from a dBase/FoxPro .dbf file.
  uint8_t sourceIsDbase = 0;
  // The query text shown when the last preview ran.
  std::string currentSql;
  // The connected named data source is a MySQL source (table names are then
  // not quoted).
  uint32_t sourceIsMySql = 0;
  // A column of the current result has a type outside the supported set.
  uint8_t hasUnsupportedColumn = 0;

  // Looks up a user-interface text by id (unescape = replace \r \n \t). Set by
  // the application; empty texts when unset.
  std::function<std::string(uint16_t id, bool unescape)> loadString;

  std::string LoadString(uint16_t id, bool unescape) const {
    return loadString ? loadString(id, unescape) : std::string();
  }
};

}  // namespace tavrin
