/*
 * Parses dBase and FoxPro table headers, reads memo files and delivers the rows of a table.
 * CDbfTableSource::Open calls ParseDbfHeader, which reads the field list, checks that the
 * announced records are present, settles the code page and converts the field names. Open then
 * picks a decoder for each visible field. NextRow slices live records by the offsets from the
 * header and passes the pieces to those decoders, which fetch memo values through CDbfMemo. Record
 * access relies on the header checks, so they must stay ahead of it.
 */
#include "odbc-driver/DbfFormat.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/ByteOrder.h"
#include "odbc-driver/CodePageGuess.h"
#include "odbc-driver/CodePages.h"
#include "odbc-driver/DbfFieldDecode.h"

namespace tavrin {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

bool IsVisualFoxPro(std::uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }
bool KnownVersion(std::uint8_t v) {
  switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x83: case 0x8B: case 0x8C: case 0x43: case 0x63: case 0xCB:
    case 0xF5: case 0xFB: case 0x30: case 0x31: case 0x32: case 0x7B:
      return true;
    default:
      return false;
  }
}

// strchr also matches the terminating zero, so a zero type byte needs its own test.
bool ValidFieldType(char t) { return std::strchr("CNFDLMIYTBVGPWQ0+O@", t) != nullptr && t != '\0'; }

// The code page a dBase 7 language driver name stands for ("DB437US0",
// "DBWINUS0"); 0 when it names none.
int CodePageOfDriverName(std::string_view name) {
  if (name.substr(0, 5) == "DBWIN") return 1252;
  if (name.size() < 5 || name.substr(0, 2) != "DB") return 0;
  // The three digits after "DB" are the code page: "DB437US0" is read as 437. A page that
  // KnownCodePage does not accept counts as none.
  int cp = 0;
  for (std::size_t i = 2; i < 5; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    cp = cp * 10 + (name[i] - '0');
  }
  return KnownCodePage(cp) ? cp : 0;
}

// Reads the character fields of the first records (up to a few megabytes)
// to guess the code page of an unmarked table.
int GuessUnmarkedCodePage(std::string_view data, const DbfHeader& h) {
  // Runs after ParseDbfHeader has checked the file size, so the records can be sliced without a
  // test. Sampling ends when guess.Enough() says so or after 4 MiB of records.
  CCodePageGuess guess;
  constexpr std::size_t kSampleBytes = 4u << 20;
  for (std::uint32_t r = 0; r < h.recordCount && !guess.Enough(); ++r) {
    std::size_t start = h.headerLength + static_cast<std::size_t>(r) * h.recordLength;
    if (start - h.headerLength > kSampleBytes) break;
    std::string_view record = data.substr(start, h.recordLength);
    for (const auto& f : h.fields)
      if (f.type == 'C' || f.type == 'V') guess.Add(record.substr(f.offset, f.length));
  }
  return guess.Best();
}

// dBase II (also FoxBASE): the record count in two bytes, the record length
// at byte 6, up to 32 field descriptors of 16 bytes from byte 8, records
// after a header of 521 bytes.
bool ParseDbase2Header(std::string_view data, DbfHeader& h, std::vector<std::string>& rawNames, std::string& error) {
  // 8 + 32 * 16 + 1 = 521: the last byte leaves room for the end mark after 32 descriptors.
  constexpr std::size_t kHeaderLength = 521, kFirst = 8, kDescriptor = 16, kMaxFields = 32;
  if (data.size() < kHeaderLength) {
    error = "the file is too short to be a dBase II table";
    return false;
  }
  h.dbase2 = true;
  h.recordCount = U16LE(data, 1);
  h.recordLength = U16LE(data, 6);
  h.headerLength = kHeaderLength;
  if (h.recordLength < 1) {
    error = "the record length is 0";
    return false;
  }
  std::uint32_t offset = 1;
  for (std::size_t i = 0;; ++i) {
    std::size_t pos = kFirst + i * kDescriptor;
    // A full list needs no end mark, so the count is tested before the byte.
    if (i == kMaxFields || data[pos] == 0x0D) break;
    DbfField f;
    std::string_view rawName = data.substr(pos, 11);
    // Names stay in raw bytes until the code page is known. find gives npos when there is no zero,
    // and min then keeps the full 11 bytes.
    rawNames.emplace_back(Trim(rawName.substr(0, std::min(rawName.find('\0'), rawName.size()))));
    f.type = data[pos + 11];
    f.length = static_cast<std::uint8_t>(data[pos + 12]);
    f.decimals = static_cast<std::uint8_t>(data[pos + 15]);
    if (f.type != 'C' && f.type != 'N' && f.type != 'L') {
      error = "field " + std::to_string(i + 1) + " has a type a dBase II table cannot hold";
      return false;
    }
    if (f.length == 0) {
      error = "field " + std::to_string(i + 1) + " has length 0";
      return false;
    }
    f.offset = offset;
    offset += f.length;
    h.fields.push_back(std::move(f));
  }
  // offset includes the deletion flag. A record may be longer than its fields, but not shorter.
  if (offset > h.recordLength) {
    error = "the fields (" + std::to_string(offset) + " bytes) do not fit the record length " +
            std::to_string(h.recordLength);
    return false;
  }
  return true;
}

}  // namespace

bool IsDbase7Version(std::uint8_t version) { return (version & 0x07) == 4; }

// Reads a code page number out of a short text: "cp1252" and "1252" are read as 1252, and "88591"
// becomes 28591. The result is 0 when the text has no number or KnownCodePage rejects it.
int CodePageOfCpgText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string t = AsciiLower(text);
  if (t == "utf-8" || t == "utf8" || t == "65001") return 65001;
  std::size_t digits = t.find_first_of("0123456789");
  if (digits == std::string::npos) return 0;
  int n = 0;
  // The bound keeps n from overflowing on a long run of digits, yet lets the six digits of 885915
  // through.
  for (std::size_t i = digits; i < t.size() && t[i] >= '0' && t[i] <= '9' && n < 100000; ++i) n = n * 10 + (t[i] - '0');
  std::string prefix = t.substr(0, digits);
  if (prefix == "iso-8859-" || prefix == "iso8859-" || prefix == "iso8859_") n = n >= 1 && n <= 15 ? 28590 + n : 0;
  else if (prefix.empty() && n >= 88591 && n <= 88599) n = 28590 + (n - 88590);  // shapefile style: "88591"
  else if (prefix.empty() && n == 885915) n = 28605;
  else if (!(prefix.empty() || prefix == "cp" || prefix == "ansi " || prefix == "oem " || prefix == "windows-")) return 0;
  if (n == 65001) return n;
  return KnownCodePage(n) ? n : 0;
}

// The extension, given without its dot, decides first: three letters starting with f mean FoxPro,
// an empty one means no memo file. Otherwise version 0x83 gives the dBase III layout and the rest
// dBase IV.
MemoKind MemoKindFor(std::uint8_t version, std::string_view ext) {
  if (ext.size() == 3 && (ext[0] == 'f' || ext[0] == 'F')) return MemoKind::FoxPro;
  if (ext.empty()) return MemoKind::None;
  return version == 0x83 ? MemoKind::Dbase3 : MemoKind::Dbase4;
}

namespace {

// dBase III and later: header and record lengths in the header, 32-byte
// field descriptors (48 for dBase 7) up to a 0x0D mark.
bool ParseDbase3Header(std::string_view data, DbfHeader& h, std::vector<std::string>& rawNames, std::string& error) {
  h.recordCount = U32LE(data, 4);
  h.headerLength = U16LE(data, 8);
  h.recordLength = U16LE(data, 10);
  const bool dbase7 = IsDbase7Version(h.version);
  const std::size_t first = dbase7 ? 68 : 32;
  const std::size_t descriptorSize = dbase7 ? 48 : 32;
  // Demands room for at least the end mark and no header beyond the data; the loop below relies on
  // this when it reads data[pos].
  if (h.headerLength < first + 1 || h.headerLength > data.size()) {
    error = "the header length " + std::to_string(h.headerLength) + " does not fit the file";
    return false;
  }
  if (h.recordLength < 1) {
    error = "the record length is 0";
    return false;
  }
  std::uint32_t offset = 1;  // byte 0 of a record is the deletion flag
  int nextBit = 0;
  std::size_t pos = first;
  for (;; pos += descriptorSize) {
    if (pos >= h.headerLength) {
      error = "the field list has no end marker within the header";
      return false;
    }
    if (data[pos] == 0x0D) break;
    // The mark may sit in the last header byte, so a whole descriptor is demanded only once
    // data[pos] is known not to be the mark.
    if (pos + descriptorSize > h.headerLength) {
      error = "the field list runs past the header";
      return false;
    }
    DbfField f;
    std::size_t nameLength = dbase7 ? 32 : 11;
    std::string_view rawName = data.substr(pos, nameLength);
    rawNames.emplace_back(Trim(rawName.substr(0, std::min(rawName.find('\0'), rawName.size()))));
    std::size_t typeAt = dbase7 ? 32 : 11;
    f.type = data[pos + typeAt];
    // Length and decimals follow the type at once in dBase 7, but after four more bytes in the
    // older layout: offsets 33 and 34 against 16 and 17.
    f.length = static_cast<std::uint8_t>(data[pos + typeAt + (dbase7 ? 1 : 5)]);
    f.decimals = static_cast<std::uint8_t>(data[pos + typeAt + (dbase7 ? 2 : 6)]);
    f.flags = dbase7 ? 0 : static_cast<std::uint8_t>(data[pos + 18]);
    if (!ValidFieldType(f.type)) {
      error = std::string("field ") + std::to_string(h.fields.size() + 1) + " has an unknown type '" +
              (f.type >= 32 && f.type < 127 ? std::string(1, f.type) : std::string("?")) + "'";
      return false;
    }
    if (f.length == 0) {
      error = "field " + std::to_string(h.fields.size() + 1) + " has length 0";
      return false;
    }
    f.offset = offset;
    offset += f.length;
    // Hidden fields stay in the list, since their bytes count in the offsets; Open leaves them out
    // of the columns.
    if (f.type == '0' || (h.visualFoxPro && (f.flags & 0x01))) f.hidden = true;
    if (f.type == '0' && rawNames.back() == "_NullFlags") h.nullFlagsField = static_cast<int>(h.fields.size());
    if (h.visualFoxPro && !f.hidden) {
      // Bits are given out in field order, the length bit before the null bit. A nullable V field
      // followed by a nullable C field takes bits 0 and 1, then 2.
      if (f.type == 'V' || f.type == 'Q') f.varLengthBit = nextBit++;
      if (f.flags & 0x02) f.nullBit = nextBit++;
    }
    if (f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W' || (f.type == 'B' && !h.visualFoxPro))
      h.hasMemoFields = true;
    h.fields.push_back(std::move(f));
  }
  if (offset > h.recordLength) {
    error = "the fields (" + std::to_string(offset) + " bytes) do not fit the record length " +
            std::to_string(h.recordLength);
    return false;
  }
  if (h.nullFlagsField >= 0) {
    const DbfField& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
    // One byte holds 8 bits, so 9 need a field of 2 bytes. DbfNullFlagSet reads its byte without a
    // test and depends on this.
    if (static_cast<int>(nf.length) * 8 < nextBit) {
      error = "the _NullFlags field is too short for the nullable fields";
      return false;
    }
  } else {
    // Without a _NullFlags field the bits have nowhere to be read from; -1 makes the lookups
    // answer false.
    for (auto& f : h.fields) f.nullBit = f.varLengthBit = -1;
  }
  return true;
}

// The code page of a parsed table: see the rule in DbfFormat.h.
int DecideCodePage(std::string_view data, const DbfHeader& h, const DbfCodePageHints& hints) {
  // The first source that names a page wins, in this order; 0 means that a source says nothing.
  if (hints.forced) return hints.forced;
  if (hints.cpgFile) return hints.cpgFile;
  if (int cp = CodePageOfLanguageDriver(h.languageDriver)) return cp;
  if (IsDbase7Version(h.version) && data.size() >= 64) {
    std::string_view name = data.substr(32, 32);
    if (int cp = CodePageOfDriverName(name.substr(0, std::min(name.find('\0'), name.size())))) return cp;
  }
  return GuessUnmarkedCodePage(data, h);
}

}  // namespace

// The order of the steps matters: field list, file size, code page, names. Guessing the code page
// reads records and so needs the size check, and the names need the code page. On failure h may be
// partly filled.
bool ParseDbfHeader(std::string_view data, DbfHeader& h, std::string& error, const DbfCodePageHints& hints) {
  h = DbfHeader{};
  if (data.size() < 32) {
    error = "the file is too short to be a dBase table";
    return false;
  }
  h.version = static_cast<std::uint8_t>(data[0]);
  if (!KnownVersion(h.version)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the file is not a dBase table of a known version (first byte 0x%02X)", h.version);
    error = buf;
    return false;
  }
  h.visualFoxPro = IsVisualFoxPro(h.version);
  std::vector<std::string> rawNames;
  if (h.version == 0x02) {
    if (!ParseDbase2Header(data, h, rawNames, error)) return false;
  } else {
    h.languageDriver = static_cast<std::uint8_t>(data[29]);
    if (!ParseDbase3Header(data, h, rawNames, error)) return false;
  }
  // Computed in 64 bits, as count times record length can exceed 32. A longer file is accepted, so
  // trailing bytes such as an end-of-file mark do no harm.
  std::uint64_t needed = static_cast<std::uint64_t>(h.headerLength) +
                         static_cast<std::uint64_t>(h.recordCount) * h.recordLength;
  if (needed > data.size()) {
    // Both header parsers have made sure that the header fits the file and that the record length
    // is not 0, so the subtraction cannot wrap and the division is defined.
    std::uint64_t present = (data.size() - h.headerLength) / h.recordLength;
    error = "the file is truncated: the header announces " + std::to_string(h.recordCount) +
            " records, the file holds " + std::to_string(present);
    return false;
  }
  h.codePage = DecideCodePage(data, h, hints);
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    h.fields[i].name = CodePageToUtf8(rawNames[i], h.codePage);
    if (h.fields[i].name.empty()) h.fields[i].name = "F" + std::to_string(i + 1);
  }
  h.rawHeader.assign(data.data(), h.headerLength);
  return true;
}

bool DbfNullFlagSet(const DbfHeader& h, std::string_view record, int bit) {
  if (bit < 0 || h.nullFlagsField < 0) return false;
  const DbfField& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
  unsigned char byte = static_cast<unsigned char>(record[nf.offset + static_cast<std::uint32_t>(bit / 8)]);
  return (byte & (1u << (bit % 8))) != 0;
}

// Stops at the first reference found; records marked as deleted count too.
bool DbfReferencesMemo(std::string_view data, const DbfHeader& h) {
  for (std::uint32_t r = 0; r < h.recordCount; ++r) {
    std::string_view record = data.substr(h.headerLength + static_cast<std::size_t>(r) * h.recordLength, h.recordLength);
    for (const auto& f : h.fields) {
      if (!(f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W' || (f.type == 'B' && !h.visualFoxPro)))
        continue;
      std::string_view raw = record.substr(f.offset, f.length);
      // As in DecodeMemo, four bytes are a binary number and other lengths are text; a blank or
      // "0" refers to nothing.
      if (raw.size() == 4 ? U32LE(raw, 0) != 0 : !Trim(raw).empty() && Trim(raw) != "0") return true;
    }
  }
  return false;
}

std::string DbfDeclaredType(const DbfField& f, const DbfHeader& h) {
  switch (f.type) {
    case 'C':
      return "VARCHAR(" + std::to_string(f.length) + ")";
    case 'V':
      return "VARCHAR(" + std::to_string(f.length) + ")";
    case 'N':
      // Nine digits stay below 2147483647; a field of 10 could exceed it and becomes
      // NUMERIC(10,0).
      if (f.decimals == 0 && f.length <= 9) return "INTEGER";
      return "NUMERIC(" + std::to_string(f.length) + "," + std::to_string(f.decimals) + ")";
    case 'F':
    case 'O':
      return "DOUBLE";
    case 'D':
      return "DATE";
    case 'L':
      return "BIT";
    case 'M':
      return "LONGVARCHAR";
    case 'I':
    case '+':
      return "INTEGER";
    case 'Y':
      return "NUMERIC(19,4)";
    case 'T':
    case '@':
      return "TIMESTAMP";
    case 'B':
      return h.visualFoxPro ? "DOUBLE" : "LONGVARBINARY";
    case 'Q':
      return "VARBINARY(" + std::to_string(f.length) + ")";
    default:  // G, P, W
      return "LONGVARBINARY";
  }
}

CDbfMemo::CDbfMemo(std::string_view data, MemoKind kind) : data_(data), kind_(kind) {
  if (kind == MemoKind::FoxPro && data.size() >= 8) {
    std::uint32_t size = U16BE(data, 6);
    blockSize_ = size == 0 ? 512 : size;
  } else if (kind == MemoKind::Dbase4 && data.size() >= 22) {
    std::uint32_t size = U16LE(data, 20);
    blockSize_ = (size >= 64 && size % 64 == 0) ? size : 512;
  }
}

// Block 0 holds the file's header, so a reference to it is an error here; DecodeMemo turns 0 into
// NULL before calling.
bool CDbfMemo::Read(std::uint32_t block, std::string& out, bool& binary, std::string& error, bool binaryField) const {
  out.clear();
  binary = false;
  const std::uint64_t start = static_cast<std::uint64_t>(block) * blockSize_;
  if (block == 0 || start >= data_.size()) {
    error = "memo block " + std::to_string(block) + " lies outside the memo file";
    return false;
  }
  std::string_view rest = data_.substr(static_cast<std::size_t>(start));
  switch (kind_) {
    case MemoKind::FoxPro: {
      if (rest.size() < 8) {
        error = "memo block " + std::to_string(block) + " is truncated";
        return false;
      }
      std::uint32_t type = U32BE(rest, 0);
      std::uint32_t length = U32BE(rest, 4);
      // Compared by subtraction because length + 8 could wrap in 32 bits. The test above has
      // ensured that rest holds at least 8 bytes.
      if (length > rest.size() - 8) {
        error = "memo block " + std::to_string(block) + " runs past the end of the memo file";
        return false;
      }
      binary = type != 1;
      out.assign(rest.data() + 8, length);
      return true;
    }
    case MemoKind::Dbase4:
      if (rest.size() >= 8 && static_cast<unsigned char>(rest[0]) == 0xFF && static_cast<unsigned char>(rest[1]) == 0xFF &&
          rest[2] == 0x08 && rest[3] == 0x00) {
        std::uint32_t length = U32LE(rest, 4);
        // The stored length includes the 8 bytes of the entry header, so 13 stands for a memo of 5
        // bytes; less than 8 would wrap in the subtraction.
        if (length < 8 || length - 8 > rest.size() - 8) {
          error = "memo block " + std::to_string(block) + " runs past the end of the memo file";
          return false;
        }
        std::string_view value = rest.substr(8, length - 8);
        // Pictures and other binary values hold any byte; only texts end at a mark.
        std::size_t end = binaryField ? value.size() : value.find_first_of(std::string_view("\x1A\x1F", 2));
        out.assign(value.substr(0, end));
        return true;
      }
      // An entry without the FF FF 08 00 start is read like a dBase III memo, up to the first
      // 0x1A.
      [[fallthrough]];
    default: {
      std::size_t end = rest.find('\x1A');
      out.assign(rest.substr(0, end));
      return true;
    }
  }
}

// The source works on memory it does not own; keepAlive holds on to the owner for as long as the
// source lives.
CDbfTableSource::CDbfTableSource(std::string_view dbf, std::string_view memo, MemoKind memoKind,
                                 std::shared_ptr<const void> keepAlive)
    : dbf_(dbf), memoData_(memo), memoKind_(memoKind), keepAlive_(std::move(keepAlive)) {}

// Must succeed before NextRow is called. On failure error_ stays set and NextRow returns false.
bool CDbfTableSource::Open(const DbfCodePageHints& hints) {
  if (!ParseDbfHeader(dbf_, header_, error_, hints)) return false;
  if (header_.hasMemoFields && memoKind_ != MemoKind::None) memo_ = std::make_unique<CDbfMemo>(memoData_, memoKind_);
  columns_.clear();
  visibleFields_.clear();
  decoders_.clear();
  for (std::size_t i = 0; i < header_.fields.size(); ++i) {
    const DbfField& f = header_.fields[i];
    if (f.hidden) continue;
    // visibleFields_, decoders_ and columns_ grow together, so that one index serves the three and
    // the cells of a row.
    visibleFields_.push_back(static_cast<int>(i));
    decoders_.push_back(DecoderForField(f, header_));
    columns_.push_back({f.name, DbfDeclaredType(f, header_)});
  }
  nextRecord_ = 0;
  return true;
}

// False means the end of the table or an error; error_ is empty in the first case. Deleted records
// are skipped within the call.
bool CDbfTableSource::NextRow(std::vector<CellValue>& row) {
  if (!error_.empty()) return false;
  row.resize(columns_.size());
  // The context refers to error_ itself, so a decoder's message ends the reading: the next call
  // returns at the first test.
  DbfDecodeContext context{header_, memo_.get(), {}, scratch_, error_};
  while (nextRecord_ < header_.recordCount) {
    std::size_t start = header_.headerLength + static_cast<std::size_t>(nextRecord_) * header_.recordLength;
    ++nextRecord_;
    // Reported in steps of at least 1 MiB. start is the record about to be read, so the records
    // before it have been delivered or skipped.
    if (progress_ && start - reported_ >= (1u << 20)) {
      progress_(start);
      reported_ = start;
    }
    std::string_view record = dbf_.substr(start, header_.recordLength);
    if (record[0] == 0x1A) {  // end-of-file marker before the announced count
      // Makes later calls end too; they would otherwise go on after the mark.
      nextRecord_ = header_.recordCount;
      return false;
    }
    // ' ' marks a live record, '*' a deleted one; anything else is no record.
    if (record[0] != ' ') continue;
    context.record = record;
    for (std::size_t c = 0; c < visibleFields_.size(); ++c) {
      const DbfField& f = header_.fields[static_cast<std::size_t>(visibleFields_[c])];
      // The flag is tested before decoding, since the bytes of a NULL field need not hold a valid
      // value.
      if (DbfNullFlagSet(header_, record, f.nullBit)) {
        row[c].SetNull();
        continue;
      }
      if (!decoders_[c](f, record.substr(f.offset, f.length), context, row[c])) return false;
    }
    if (context.memoMissing && warning_.empty())
      warning_ = "the memo file of the table is missing: its memo fields are delivered empty";
    return true;
  }
  return false;
}

}  // namespace tavrin
