/*
 * Serves a delimited or fixed-length text file as rows of typed cells, working out column types
 * that the schema leaves open. Open() settles the encoding so that text_ is UTF-8, picks the
 * delimiter, and reads all records once through NextRecord() to gather ColumnStats for each
 * column. It then rewinds, and NextRow() reads the same records again, converting each field by
 * the family Open() stored. Both passes share the cursor pos_, the line counter and the reused
 * fields_ buffer, so rows can be read only after Open() has succeeded. A false result means end of
 * data when error_ is empty, and failure otherwise.
 */
#include "odbc-driver/CsvFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "odbc-driver/CodePages.h"
#include "odbc-driver/DateCalc.h"
#include "odbc-driver/SqlTypes.h"
#include "platform/Utf8Codec.h"

namespace tavrin {
namespace {

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" adds 1.
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The result is a view into the caller's bytes and lives no longer than they do.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Succeeds only if the whole text is one 64-bit integer: "12a" and out-of-range values fail. The
// leading plus is removed first because std::from_chars does not accept one.
bool ParseInteger(std::string_view s, std::int64_t& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// The character filter keeps out forms strtod would take, such as "inf", "nan" and hex numbers.
// Text like "1-2" passes the filter but fails the end check, and "1e999" fails as not finite.
bool ParseReal(std::string_view s, double& v) {
  if (s.empty() || s.size() > 64) return false;
  bool digit = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return false;
  }
  if (!digit) return false;
  // strtod needs a terminated string and a view has none; the 64-character limit above guarantees
  // that the copy and its terminator fit.
  char buf[80];
  std::copy(s.begin(), s.end(), buf);
  buf[s.size()] = '\0';
  char* end = nullptr;
  v = std::strtod(buf, &end);
  return end == buf + s.size() && std::isfinite(v);
}

// What the values of a column seen so far have in common.
struct ColumnStats {
  bool any = false;
  // Each flag starts true and is only ever cleared, so the order of the values does not matter.
  bool int32 = true, int64 = true, real = true, date = true, timestamp = true;
  std::size_t maxLength = 0;
  std::size_t maxDigits = 0;
  void Add(std::string_view value) {
    // Empty fields become NULL on reading, so they say nothing about the type.
    if (value.empty()) return;
    any = true;
    maxLength = std::max(maxLength, Utf8Length(value));
    std::string_view t = TrimSpaces(value);
    std::int64_t i;
    double d;
    // Once one value is not an integer, int64 stays false and later integers are checked as reals
    // instead. A column of 1 and 2.5 therefore ends as DOUBLE.
    if (int64 && ParseInteger(t, i)) {
      if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) int32 = false;
      maxDigits = std::max(maxDigits, t.size());
    } else {
      int32 = int64 = false;
      if (real && !ParseReal(t, d)) real = false;
    }
    if (date || timestamp) {
      DateTimeParts p;
      if (!ParseDateTimeText(t, p) || !p.hasDate) {
        date = timestamp = false;
      } else if (p.hasTime) {
        // A time part rules out DATE but not TIMESTAMP, so a column mixing plain dates with dates
        // and times becomes TIMESTAMP.
        date = false;
      }
    }
  }
  // Tests the narrowest type first, and numbers before dates. For example, 7 and 3000000000 clear
  // int32 but not int64 and give NUMERIC(10,0). A column without any value gets VARCHAR(255).
  std::string Declared() const {
    if (!any) return "VARCHAR(255)";
    if (int32) return "INTEGER";
    if (int64) return "NUMERIC(" + std::to_string(std::max<std::size_t>(maxDigits, 1)) + ",0)";
    if (real) return "DOUBLE";
    if (date) return "DATE";
    if (timestamp) return "TIMESTAMP";
    return "VARCHAR(" + std::to_string(std::max<std::size_t>(maxLength, 1)) + ")";
  }
};

}  // namespace

// Scores each candidate as 1000 times the number of lines that agree with the first line, plus the
// first line's count. Three lines with two semicolons each score 3002. Ties go to the earlier
// candidate, and a comma is the answer when none occurs in the first line.
char SniffDelimiter(std::string_view text) {
  const char candidates[] = {',', ';', '\t', '|'};
  char best = ',';
  std::size_t bestScore = 0;
  for (char c : candidates) {
    // Count the delimiter per line outside quotes over the first lines; a
    // delimiter that splits every line the same way wins.
    std::vector<std::size_t> counts;
    std::size_t count = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size() && counts.size() < 20; ++i) {
      char ch = text[i];
      if (ch == '"') quoted = !quoted;
      else if (!quoted && ch == c) ++count;
      else if (!quoted && (ch == '\n' || ch == '\r')) {
        // Skips blank lines and the second half of a CR LF pair, which would otherwise count as
        // lines without delimiters.
        if (count > 0 || (i > 0 && text[i - 1] != '\n' && text[i - 1] != '\r')) counts.push_back(count);
        count = 0;
      }
    }
    if (count > 0) counts.push_back(count);
    if (counts.empty() || counts[0] == 0) continue;
    std::size_t consistent = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), counts[0]));
    std::size_t score = consistent * 1000 + counts[0];
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

// The data is viewed, not copied; holding keepAlive lets the caller tie the owner of the bytes to
// the lifetime of this object.
CCsvTableSource::CCsvTableSource(std::string_view data, TextFormat format, std::shared_ptr<const void> keepAlive)
    : raw_(data), format_(std::move(format)), keepAlive_(std::move(keepAlive)) {}

bool CCsvTableSource::Open() {
  std::string_view data = raw_;
  if (data.size() >= 2 && ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF'))) {
    error_ = "UTF-16 text files are not supported; save the file as UTF-8";
    return false;
  }
  bool bom = data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) data.remove_prefix(3);
  // A UTF-8 byte order mark overrides the configured code page. Code page 0 means detect: valid
  // UTF-8 is taken as 65001, anything else as Windows-1252.
  int codePage = format_.codePage;
  if (bom) codePage = 65001;
  // One pass over the text decides both the code page and whether UTF-8 text needs mending.
  const bool validUtf8 = (codePage == 0 || codePage == 65001) && utf8::IsValid(data);
  if (codePage == 0) codePage = validUtf8 ? 65001 : 1252;
  format_.codePage = codePage;
  if (codePage == 65001) {
    if (validUtf8) {
      // Here text_ points straight into the raw data and decoded_ stays empty, which
      // ReportProgress() relies on. In the other branches text_ views decoded_, which must then
      // stay unchanged.
      text_ = data;
    } else {
      decoded_ = SanitizeUtf8(data);
      text_ = decoded_;
    }
  } else {
    decoded_ = CodePageToUtf8(data, codePage);
    text_ = decoded_;
  }
  // The check (or the conversion) read every page of the file: give them
  // back; the reading below maps in what it needs again.
  if (progress_) progress_(raw_.size());
  if (format_.layout == TextFormat::Delimited && format_.sniffDelimiter) format_.delimiter = SniffDelimiter(text_);
  if (format_.layout == TextFormat::FixedLength) {
    if (format_.columns.empty()) {
      error_ = "a fixed-length text file needs its columns and widths in schema.ini";
      return false;
    }
    for (const auto& c : format_.columns)
      if (c.width <= 0) {
        error_ = "column " + c.name + " of a fixed-length text file has no width in schema.ini";
        return false;
      }
  }

  pos_ = 0;
  line_ = 1;
  std::vector<std::string> names;
  if (format_.header) {
    // The names are copied because the next NextRecord() overwrites fields_. A file without any
    // record is no error here; columns from the schema may still suffice.
    if (NextRecord()) names = fields_;
    else if (!error_.empty()) return false;
  }
  dataStart_ = pos_;
  dataStartLine_ = line_;

  // One pass over the data: the number of columns and what their values share.
  std::vector<ColumnStats> stats(names.size());
  std::size_t columnCount = std::max(names.size(), format_.columns.size());
  // The pages read are given back as the reading goes (the rows are read
  // again from the file afterwards), so the file is never all in memory.
  reported_ = 0;
  while (NextRecord()) {
    ReportProgress();
    // Without a header the widest record sets the number of columns. With one, surplus fields
    // still get stats but no column.
    if (!format_.header && fields_.size() > columnCount) columnCount = fields_.size();
    if (stats.size() < fields_.size()) stats.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) stats[i].Add(fields_[i]);
  }
  if (!error_.empty()) return false;
  if (format_.header && !names.empty()) columnCount = std::max(names.size(), format_.columns.size());
  if (columnCount == 0) {
    error_ = "the text file has no columns";
    return false;
  }
  // Columns that no record reached need an entry too, since stats[i] is read for each column
  // below.
  stats.resize(std::max(stats.size(), columnCount));

  std::set<std::string> used;
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  columns_.clear();
  families_.clear();
  for (std::size_t i = 0; i < columnCount; ++i) {
    std::string name;
    std::string declared;
    if (i < format_.columns.size()) {
      name = format_.columns[i].name;
      declared = format_.columns[i].declaredType;
    }
    // A schema name wins over the header, and a column with neither is named by position, such as
    // F3.
    if (name.empty() && i < names.size()) name = std::string(TrimSpaces(names[i]));
    if (name.empty()) name = "F" + std::to_string(i + 1);
    // Names are compared without regard to ASCII case, so a second "ID" after "Id" becomes "ID_1";
    // the loop goes on until the suffixed name is free as well.
    if (used.count(lower(name))) {
      std::string base = name;
      for (int n = 1; used.count(lower(name)); ++n) name = base + "_" + std::to_string(n);
    }
    used.insert(lower(name));
    if (declared.empty()) declared = stats[i].Declared();
    families_.push_back(static_cast<int>(ParseDeclaredType(declared).family));
    columns_.push_back({name, declared});
  }
  // Rewinds to the first data record, past any header, so that NextRow() starts there. The line
  // number goes back too, to keep error messages right.
  pos_ = dataStart_;
  line_ = dataStartLine_;
  reported_ = pos_;
  return true;
}

// Reads one record into fields_ and moves pos_ past its content. At the end of the data it returns
// false with fields_ empty and error_ untouched.
bool CCsvTableSource::NextRecord() {
  const std::string_view t = text_;
  // Skip empty lines.
  while (pos_ < t.size() && (t[pos_] == '\r' || t[pos_] == '\n')) {
    if (t[pos_] == '\n' || (t[pos_] == '\r' && (pos_ + 1 >= t.size() || t[pos_ + 1] != '\n'))) ++line_;
    ++pos_;
  }
  if (pos_ >= t.size()) {
    fields_.clear();
    return false;
  }

  if (format_.layout == TextFormat::FixedLength) {
    fields_.clear();
    std::size_t end = t.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = t.size();
    std::string_view lineText = t.substr(pos_, end - pos_);
    std::size_t at = 0;
    for (const auto& c : format_.columns) {
      // Widths count characters; step over whole UTF-8 sequences.
      std::size_t start = at;
      // A line that is too short leaves the remaining fields empty. Width 2 over "éab" takes three
      // bytes, the two characters "éa".
      for (int k = 0; k < c.width && at < lineText.size(); ++k) {
        ++at;
        while (at < lineText.size() && (static_cast<unsigned char>(lineText[at]) & 0xC0) == 0x80) ++at;
      }
      fields_.emplace_back(TrimSpaces(lineText.substr(start, at - start)));
    }
    // The line end is left in place; the skipping loop of the next call consumes and counts it.
    pos_ = end;
    return true;
  }

  const char delimiter = format_.delimiter;
  // The field strings of the previous record are reused: records mostly
  // have the same fields, so their buffers fit again.
  std::size_t count = 0;
  // Counts CR LF once, at the LF, and a lone CR as a line end of its own.
  auto isLineEnd = [&](std::size_t k) { return t[k] == '\n' || (t[k] == '\r' && (k + 1 >= t.size() || t[k + 1] != '\n')); };
  for (;;) {
    if (count == fields_.size()) fields_.emplace_back();
    std::string& field = fields_[count++];
    field.clear();
    if (pos_ < t.size() && t[pos_] == '"') {
      std::size_t startLine = line_;
      ++pos_;
      for (;;) {
        // The text up to the next quote in one piece.
        const std::size_t quote = t.find('"', pos_);
        const std::size_t end = quote == std::string_view::npos ? t.size() : quote;
        for (std::size_t k = pos_; k < end; ++k)
          if (isLineEnd(k)) ++line_;
        field.append(t.data() + pos_, end - pos_);
        pos_ = end;
        if (quote == std::string_view::npos) {
          fields_.resize(count);
          error_ = "a quoted field that starts on line " + std::to_string(startLine) + " is never closed";
          return false;
        }
        // A doubled quote stands for one quote inside the field, so "a""b" in the file yields a"b.
        if (pos_ + 1 < t.size() && t[pos_ + 1] == '"') {
          field += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      // Text after the closing quote up to the delimiter is kept as it stands.
      while (pos_ < t.size() && t[pos_] != delimiter && t[pos_] != '\r' && t[pos_] != '\n') field += t[pos_++];
    } else {
      std::size_t start = pos_;
      while (pos_ < t.size() && t[pos_] != delimiter && t[pos_] != '\r' && t[pos_] != '\n') ++pos_;
      field.assign(t.data() + start, pos_ - start);
    }
    // After a delimiter another field always follows, even at the end of the line: "a," gives "a"
    // and an empty field.
    if (pos_ < t.size() && t[pos_] == delimiter) {
      ++pos_;
      continue;
    }
    // End of the record.
    fields_.resize(count);
    if (pos_ < t.size() && t[pos_] == '\r') ++pos_;
    if (pos_ < t.size() && t[pos_] == '\n') ++pos_;
    ++line_;
    return true;
  }
}

// Text that does not fit the column's family becomes NULL rather than an error. Empty text is NULL
// in each family, quoted or not.
void CCsvTableSource::ConvertField(std::size_t column, const std::string& text, CellValue& v) const {
  if (text.empty()) {
    v.SetNull();
    return;
  }
  std::string_view t = TrimSpaces(text);
  switch (static_cast<TypeFamily>(families_[column])) {
    case TypeFamily::Integer:
    case TypeFamily::Numeric:
    case TypeFamily::Real: {
      std::int64_t i;
      double d;
      // An integer or numeric column still accepts 12.5, or an integer beyond 64 bits, as a real.
      if (static_cast<TypeFamily>(families_[column]) != TypeFamily::Real && ParseInteger(t, i)) v.SetInteger(i);
      else if (ParseReal(t, d)) v.SetReal(d);
      else v.SetNull();
      return;
    }
    case TypeFamily::Date:
    case TypeFamily::Time:
    case TypeFamily::Timestamp: {
      DateTimeParts p;
      if (!ParseDateTimeText(t, p)) {
        v.SetNull();
        return;
      }
      auto family = static_cast<TypeFamily>(families_[column]);
      // A date column drops a time part in the text; a date or timestamp column needs a date part,
      // and a time column a time part.
      if (family == TypeFamily::Date && p.hasDate) v.SetText(FormatDate(p.year, p.month, p.day));
      else if (family == TypeFamily::Time && p.hasTime) v.SetText(FormatTime(p.hour, p.minute, p.second));
      else if (family == TypeFamily::Timestamp && p.hasDate) v.SetText(FormatTimestamp(p));
      else v.SetNull();
      return;
    }
    case TypeFamily::Bit: {
      std::string lower;
      for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "1" || lower == "true" || lower == "yes" || lower == "-1" || lower == "t" || lower == "y") v.SetInteger(1);
      else if (lower == "0" || lower == "false" || lower == "no" || lower == "f" || lower == "n") v.SetInteger(0);
      else v.SetNull();
      return;
    }
    default:
      // Character data keeps its surrounding spaces, matching the untrimmed lengths ColumnStats
      // measures.
      v.SetText(text);
      return;
  }
}

void CCsvTableSource::ReportProgress() {
  // Reports at steps of at least 1 MiB, and only while text_ views the raw data, because positions
  // in decoded_ do not match file offsets.
  if (progress_ && decoded_.empty() && pos_ - reported_ >= (1u << 20)) {
    // Adds back the bytes skipped before text_: with a byte order mark, position 1048576 is file
    // offset 1048579.
    progress_(static_cast<std::size_t>(text_.data() - raw_.data()) + pos_);
    reported_ = pos_;
  }
}

bool CCsvTableSource::NextRow(std::vector<CellValue>& row) {
  if (!error_.empty()) return false;
  ReportProgress();
  if (!NextRecord()) return false;
  row.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // Fields beyond the last column are ignored, and columns the record lacks become NULL, so each
    // row has the full width.
    if (i < fields_.size()) ConvertField(i, fields_[i], row[i]);
    else row[i].SetNull();
  }
  return true;
}

}  // namespace tavrin
