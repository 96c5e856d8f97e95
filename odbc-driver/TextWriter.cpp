#include "odbc-driver/TextWriter.h"

#include <sys/stat.h>

#include <charconv>
#include <vector>

#include "odbc-driver/CodePages.h"
#include "odbc-driver/MappedFile.h"
#include "odbc-driver/ReplacementFile.h"

namespace tavrin {
namespace {

constexpr std::size_t kSampledRecords = 200;

bool LooksNumeric(std::string_view s) {
  bool digit = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (!((c == '-' || c == '+') && i == 0) && c != '.') return false;
  }
  return digit;
}

// The records of the raw text, split as the reader splits them: a field
// that starts with a quote runs to its closing quote (doubled quotes stay
// inside), any other field to the next delimiter or line end. Notes the
// first line end it meets.
struct RawScanner {
  std::string_view text;
  char delimiter;  // '\0' for fixed-width files: no fields, no quotes
  std::size_t pos = 0;
  std::string lineEnd;

  // The record's bytes; with `fields`, whether each field was quoted and
  // its text inside the quotes.
  bool Next(std::string_view& record, std::vector<std::pair<bool, std::string_view>>* fields) {
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    if (pos >= text.size()) return false;
    const std::size_t start = pos;
    for (;;) {
      const std::size_t fieldStart = pos;
      bool quoted = delimiter && pos < text.size() && text[pos] == '"';
      if (quoted) {
        for (++pos; pos < text.size(); ++pos) {
          if (text[pos] != '"') continue;
          if (pos + 1 < text.size() && text[pos + 1] == '"') ++pos;
          else break;
        }
        if (pos < text.size()) ++pos;
      }
      while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n' && !(delimiter && text[pos] == delimiter)) ++pos;
      if (fields) {
        std::string_view f = text.substr(fieldStart, pos - fieldStart);
        if (quoted) f = f.substr(1, f.size() >= 2 && f.back() == '"' ? f.size() - 2 : f.size() - 1);
        fields->emplace_back(quoted, f);
      }
      if (pos < text.size() && delimiter && text[pos] == delimiter) {
        ++pos;
        continue;
      }
      break;
    }
    record = text.substr(start, pos - start);
    const std::size_t endStart = pos;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (lineEnd.empty() && pos > endStart) lineEnd = std::string(text.substr(endStart, pos - endStart));
    return true;
  }
};

std::string CellText(const CellValue& v) {
  if (v.kind == CellValue::Integer) return std::to_string(v.integer);
  if (v.kind == CellValue::Real) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.real);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v.real);
  }
  return v.kind == CellValue::Null ? std::string() : v.bytes;
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string Shorten(const std::string& text) { return text.size() > 40 ? text.substr(0, 40) + "..." : text; }

// Delimited: the field as written, quoted where the layout or its content
// asks for it.
std::string DelimitedField(const TextFormat& format, const TextLayout& layout, const CellValue& v) {
  std::string text = CellText(v);
  if (v.kind == CellValue::Null) return text;
  bool number = v.kind == CellValue::Integer || v.kind == CellValue::Real;
  // A file whose delimiter is guessed from its lines must keep guessing the
  // same one: quote the other candidates too.
  std::string special = std::string("\"\r\n") + format.delimiter + (format.sniffDelimiter ? ",;\t|" : "");
  bool quote = layout.quoting == TextLayout::All || (layout.quoting == TextLayout::NonNumeric && !number) ||
               text.find_first_of(special) != std::string::npos;
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool FixedField(const TextColumnSpec& column, const CellValue& v, std::string& out, std::string& error) {
  std::string text = CellText(v);
  if (text.find_first_of("\r\n") != std::string::npos) {
    error = "the value '" + Shorten(text) + "' of column " + column.name + " holds a line break, which a fixed-width file cannot hold";
    return false;
  }
  std::size_t width = static_cast<std::size_t>(column.width), length = CharacterCount(text);
  if (length > width) {
    error = "the value '" + Shorten(text) + "' does not fit column " + column.name + " (" + std::to_string(width) + " characters)";
    return false;
  }
  bool number = v.kind == CellValue::Integer || v.kind == CellValue::Real;
  std::string pad(width - length, ' ');
  out += number ? pad + text : text + pad;
  return true;
}

}  // namespace

TextLayout DetectTextLayout(std::string_view raw, const TextFormat& format) {
  TextLayout layout;
  if (raw.substr(0, 3) == "\xEF\xBB\xBF") {
    layout.byteOrderMark = true;
    raw.remove_prefix(3);
  }
  bool delimited = format.layout == TextFormat::Delimited;
  RawScanner scan{raw, delimited ? format.delimiter : '\0', 0, {}};
  std::string_view record;
  while (scan.pos < raw.size() && (raw[scan.pos] == '\r' || raw[scan.pos] == '\n')) ++scan.pos;
  layout.leadingLines = std::string(raw.substr(0, scan.pos));
  if (format.header && scan.Next(record, nullptr)) layout.headerLine = std::string(record);
  // Which fields the file quotes: every one, every one but numbers, or only
  // those that must be.
  bool textSeen = false, numberSeen = false, textAllQuoted = true, numbersAllQuoted = true;
  std::vector<std::pair<bool, std::string_view>> fields;
  for (std::size_t n = 0; n < kSampledRecords; ++n) {
    fields.clear();
    if (!scan.Next(record, delimited ? &fields : nullptr)) break;
    for (const auto& [quoted, text] : fields) {
      if (text.empty()) continue;
      bool number = LooksNumeric(text);
      (number ? numberSeen : textSeen) = true;
      if (!quoted) (number ? numbersAllQuoted : textAllQuoted) = false;
    }
  }
  if (!scan.lineEnd.empty()) layout.lineEnd = scan.lineEnd;
  if (numberSeen && numbersAllQuoted && textAllQuoted) layout.quoting = TextLayout::All;
  else if (textSeen && textAllQuoted) layout.quoting = TextLayout::NonNumeric;
  return layout;
}

bool BuildTextImage(const TextFormat& format, const TextLayout& layout, CTableSource& rows, std::string& out,
                    std::string& error) {
  const bool utf8 = format.codePage == 65001 || format.codePage == 0;
  const bool fixed = format.layout == TextFormat::FixedLength;
  const auto& columns = rows.GetColumns();
  if (fixed && format.columns.size() < columns.size()) {
    error = "schema.ini gives fewer fixed-width columns than the table has";
    return false;
  }
  // One record from UTF-8 values, in the file's code page.
  std::string line;
  auto addLine = [&](const std::vector<CellValue>& values) {
    line.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (fixed) {
        if (!FixedField(format.columns[i], values[i], line, error)) return false;
        continue;
      }
      if (i) line += format.delimiter;
      line += DelimitedField(format, layout, values[i]);
    }
    // An empty line is no record to the reader: a lone NULL is written "".
    if (line.empty() && !fixed) line = "\"\"";
    if (utf8) {
      out += line;
    } else {
      std::string encoded = Utf8ToCodePage(line, format.codePage);
      if (CodePageToUtf8(encoded, format.codePage) != line) {
        error = "the row '" + Shorten(line) + "' holds characters that the file's code page (" +
                std::to_string(format.codePage) + ") cannot hold";
        return false;
      }
      out += encoded;
    }
    out += layout.lineEnd;
    return true;
  };

  out = (layout.byteOrderMark ? "\xEF\xBB\xBF" : "") + layout.leadingLines;
  std::vector<CellValue> row;
  if (format.header && !layout.headerLine.empty()) {
    // The header line stays in the file's own bytes.
    out += layout.headerLine + layout.lineEnd;
  } else if (format.header) {
    // A file that had no header line yet (it was empty) gets one from the
    // column names, or its first row would be taken for it.
    row.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) row[i].SetText(columns[i].name);
    if (!addLine(row)) return false;
  }
  while (rows.NextRow(row))
    if (!addLine(row)) return false;
  if (!rows.GetError().empty()) {
    error = rows.GetError();
    return false;
  }
  if (!layout.byteOrderMark && out.starts_with("\xEF\xBB\xBF")) {
    // Readers would take those bytes for a byte-order mark, not for text.
    error = "the file would begin with the bytes of a byte-order mark ('" + Shorten(CodePageToUtf8(out.substr(0, 3), format.codePage)) +
            "'), which readers do not take as text";
    return false;
  }
  return true;
}

std::unique_ptr<CPendingWrite> PrepareTextWrite(const std::string& path, const TextFormat& format, CTableSource& rows,
                                                std::string& error) {
  if (!CheckReplaceable(path, error)) return nullptr;
  std::string image;
  mode_t mode = 0644;
  {
    auto file = CMappedFile::Open(path, error);
    if (!file) return nullptr;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 0777;
    CCsvTableSource current(file->Data(), format);
    if (!current.Open()) {
      error = "the text file '" + path + "' cannot be read: " + current.GetError();
      return nullptr;
    }
    if (current.GetColumns().size() != rows.GetColumns().size()) {
      error = "the table's columns no longer match the columns of its file";
      return nullptr;
    }
    const TextFormat& resolved = current.ResolvedFormat();
    if (!BuildTextImage(resolved, DetectTextLayout(file->Data(), resolved), rows, image, error)) return nullptr;
  }
  std::vector<std::unique_ptr<CReplacementFile>> files;
  files.push_back(CReplacementFile::Write(path, image, mode, error));
  if (!files.back()) return nullptr;
  return std::make_unique<CReplacementSet>(std::move(files));
}

}  // namespace tavrin
