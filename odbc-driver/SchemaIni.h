#pragma once
// The schema.ini of a text folder: per-file format, header and column types.
#include <string>
#include <string_view>

#include "odbc-driver/CsvFormat.h"

namespace tavrin {

// Applies the section of `fileName` (case-insensitive) of the schema.ini
// text to `format`. Returns true when such a section exists.
bool ApplySchemaIni(std::string_view schemaText, std::string_view fileName, TextFormat& format);

// The declared type of a schema.ini column type ("Long", "Text Width 20", ...).
std::string SchemaTypeToDeclared(std::string_view type, int width);

}  // namespace tavrin
