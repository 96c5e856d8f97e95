/*
 * Scans the text of a schema.ini line by line and copies the settings of one file's section into a
 * TextFormat. ApplySchemaIni compares section names, keys and keywords in lower case and passes
 * column types through SchemaTypeToDeclared to get SQL type names. Keys that the section lacks
 * leave the caller's settings as they are, except that the column list is emptied once the section
 * is found.
 */
#include "odbc-driver/SchemaIni.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

#include "odbc-driver/AsciiCase.h"

namespace tavrin {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Reads the leading digits and ignores what follows: "20 chars" gives 20. Text without a leading
// number, or a number too large for int, gives 0. Leading blanks are not skipped, so callers trim
// first.
int ToInt(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

}  // namespace

// An unknown type gives an empty string. The width matters for text alone: "Text" with 20 gives
// VARCHAR(20), with 0 VARCHAR(255).
std::string SchemaTypeToDeclared(std::string_view type, int width) {
  std::string t = AsciiLower(Trim(type));
  if (t == "bit" || t == "boolean") return "BIT";
  if (t == "byte") return "TINYINT";
  if (t == "short" || t == "integer") return "SMALLINT";
  if (t == "long") return "INTEGER";
  if (t == "currency") return "NUMERIC(19,4)";
  if (t == "single") return "REAL";
  if (t == "double" || t == "float") return "DOUBLE";
  if (t == "datetime" || t == "date") return "TIMESTAMP";
  if (t == "memo" || t == "longchar") return "LONGVARCHAR";
  if (t == "decimal" || t == "numeric") return "NUMERIC(28,6)";
  if (t == "text" || t == "char") return "VARCHAR(" + std::to_string(width > 0 ? width : 255) + ")";
  return "";
}

bool ApplySchemaIni(std::string_view schema, std::string_view fileName, TextFormat& format) {
  const std::string wanted = AsciiLower(fileName);
  bool inSection = false, found = false;
  std::size_t pos = 0;
  while (pos <= schema.size()) {
    // Either line-end character ends a line, so CR LF yields an extra empty line, which is skipped
    // below. After the last line pos becomes size + 1, which ends the loop.
    std::size_t end = schema.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = schema.size();
    std::string_view line = Trim(schema.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      std::string name = AsciiLower(Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      inSection = name == wanted;
      // A second section of the same name adds to the first instead of wiping its columns.
      if (inSection && !found) {
        found = true;
        format.columns.clear();
      }
      continue;
    }
    if (!inSection) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = AsciiLower(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    std::string lowerValue = AsciiLower(value);
    if (key == "colnameheader") {
      format.header = lowerValue == "true" || lowerValue == "1" || lowerValue == "yes";
    } else if (key == "format") {
      // Any Format line turns the sniffing off, even one whose value is not recognised below.
      format.sniffDelimiter = false;
      if (lowerValue == "csvdelimited") {
        format.layout = TextFormat::Delimited;
        format.delimiter = ',';
      } else if (lowerValue == "tabdelimited") {
        format.layout = TextFormat::Delimited;
        format.delimiter = '\t';
      } else if (lowerValue == "fixedlength") {
        format.layout = TextFormat::FixedLength;
      } else if (lowerValue.rfind("delimited(", 0) == 0 && value.size() >= 12 && value.back() == ')') {
        format.layout = TextFormat::Delimited;
        // "delimited(" has ten characters, so index 10 is the delimiter: "Delimited(;)" gives ';'.
        // The minimum size of 12 rules out empty parentheses.
        format.delimiter = value[10];
      }
    } else if (key == "characterset") {
      // Names map to a code page number; another value is read as the number itself and ignored
      // unless positive.
      if (lowerValue == "ansi") format.codePage = 1252;
      else if (lowerValue == "oem") format.codePage = 437;
      else if (lowerValue == "utf-8" || lowerValue == "utf8" || lowerValue == "unicode") format.codePage = 65001;
      else if (int cp = ToInt(value); cp > 0) format.codePage = cp;
    } else if (key.size() > 3 && key.rfind("col", 0) == 0 && std::isdigit(static_cast<unsigned char>(key[3]))) {
      int index = ToInt(key.substr(3));
      // Column numbers count from 1. The upper bound limits how far a single line can make the
      // list grow.
      if (index < 1 || index > 4096) continue;
      // Name (possibly quoted), then the type, then an optional "Width n".
      std::string name;
      std::string_view rest;
      if (!value.empty() && value.front() == '"') {
        std::size_t close = value.find('"', 1);
        name = std::string(value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        rest = close == std::string_view::npos ? std::string_view() : Trim(value.substr(close + 1));
      } else {
        std::size_t space = value.find_first_of(" \t");
        name = std::string(value.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : Trim(value.substr(space + 1));
      }
      int width = 0;
      std::string lowerRest = AsciiLower(rest);
      std::size_t w = lowerRest.find("width");
      std::string_view typeText = rest;
      // "Text Width 20" splits into the type "Text" and the width 20. The offset comes from the
      // lowered copy but is applied to the original, so both must have the same length.
      if (w != std::string::npos) {
        width = ToInt(Trim(rest.substr(w + 5)));
        typeText = Trim(rest.substr(0, w));
      }
      // Columns may come in any order: Col3 before Col1 leaves two default entries to be filled
      // later.
      if (format.columns.size() < static_cast<std::size_t>(index)) format.columns.resize(static_cast<std::size_t>(index));
      auto& c = format.columns[static_cast<std::size_t>(index - 1)];
      c.name = name;
      c.width = width;
      c.declaredType = SchemaTypeToDeclared(typeText, width);
    }
  }
  return found;
}

}  // namespace tavrin
