#include "odbc-driver/DbfFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "odbc-driver/CodePages.h"
#include "odbc-driver/DateCalc.h"

namespace tavrin {
namespace {

std::uint16_t U16LE(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8));
}
std::uint32_t U32LE(std::string_view d, std::size_t at) {
  return static_cast<std::uint32_t>(U16LE(d, at)) | (static_cast<std::uint32_t>(U16LE(d, at + 2)) << 16);
}
std::uint32_t U32BE(std::string_view d, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3]));
}
std::uint16_t U16BE(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]));
}
std::uint64_t U64LE(std::string_view d, std::size_t at) {
  return static_cast<std::uint64_t>(U32LE(d, at)) | (static_cast<std::uint64_t>(U32LE(d, at + 4)) << 32);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

bool IsVisualFoxPro(std::uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }
bool IsDbase7(std::uint8_t version) { return (version & 0x07) == 4; }

bool KnownVersion(std::uint8_t v) {
  switch (v) {
    case 0x03: case 0x04: case 0x83: case 0x8B: case 0x8C: case 0x43: case 0x63: case 0xCB:
    case 0xF5: case 0xFB: case 0x30: case 0x31: case 0x32: case 0x7B:
      return true;
    default:
      return false;
  }
}

bool ValidFieldType(char t) { return std::strchr("CNFDLMIYTBVGPWQ0+O@", t) != nullptr && t != '\0'; }

}  // namespace

MemoKind MemoKindFor(std::uint8_t version, std::string_view ext) {
  if (ext.size() == 3 && (ext[0] == 'f' || ext[0] == 'F')) return MemoKind::FoxPro;
  if (ext.empty()) return MemoKind::None;
  return version == 0x83 ? MemoKind::Dbase3 : MemoKind::Dbase4;
}

bool ParseDbfHeader(std::string_view data, DbfHeader& h, std::string& error) {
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
  h.recordCount = U32LE(data, 4);
  h.headerLength = U16LE(data, 8);
  h.recordLength = U16LE(data, 10);
  h.languageDriver = static_cast<std::uint8_t>(data[29]);
  h.codePage = CodePageOfLanguageDriver(h.languageDriver);
  h.visualFoxPro = IsVisualFoxPro(h.version);
  const bool dbase7 = IsDbase7(h.version);
  const std::size_t first = dbase7 ? 68 : 32;
  const std::size_t descriptorSize = dbase7 ? 48 : 32;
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
    if (pos + descriptorSize > h.headerLength) {
      error = "the field list runs past the header";
      return false;
    }
    DbfField f;
    std::size_t nameLength = dbase7 ? 32 : 11;
    std::string_view rawName = data.substr(pos, nameLength);
    rawName = rawName.substr(0, std::min(rawName.find('\0'), rawName.size()));
    std::size_t typeAt = dbase7 ? 32 : 11;
    f.type = data[pos + typeAt];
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
    f.name = CodePageToUtf8(Trim(rawName), h.codePage);
    if (f.name.empty()) f.name = "F" + std::to_string(h.fields.size() + 1);
    f.offset = offset;
    offset += f.length;
    if (f.type == '0' || (h.visualFoxPro && (f.flags & 0x01))) f.hidden = true;
    if (f.type == '0' && f.name == "_NullFlags") h.nullFlagsField = static_cast<int>(h.fields.size());
    if (h.visualFoxPro && !f.hidden) {
      if (f.type == 'V' || f.type == 'Q') f.varLengthBit = nextBit++;
      if (f.flags & 0x02) f.nullBit = nextBit++;
    }
    if (f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W' || (f.type == 'B' && !h.visualFoxPro))
      h.hasMemoFields = true;
    h.fields.push_back(std::move(f));
  }
  if (h.fields.empty()) {
    error = "the table has no fields";
    return false;
  }
  if (offset > h.recordLength) {
    error = "the fields (" + std::to_string(offset) + " bytes) do not fit the record length " +
            std::to_string(h.recordLength);
    return false;
  }
  if (h.nullFlagsField >= 0) {
    const DbfField& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
    if (static_cast<int>(nf.length) * 8 < nextBit) {
      error = "the _NullFlags field is too short for the nullable fields";
      return false;
    }
  } else {
    for (auto& f : h.fields) f.nullBit = f.varLengthBit = -1;
  }
  std::uint64_t needed = static_cast<std::uint64_t>(h.headerLength) +
                         static_cast<std::uint64_t>(h.recordCount) * h.recordLength;
  if (needed > data.size()) {
    std::uint64_t present = (data.size() - h.headerLength) / h.recordLength;
    error = "the file is truncated: the header announces " + std::to_string(h.recordCount) +
            " records, the file holds " + std::to_string(present);
    return false;
  }
  h.rawHeader.assign(data.data(), h.headerLength);
  return true;
}

std::string DbfDeclaredType(const DbfField& f, const DbfHeader& h) {
  switch (f.type) {
    case 'C':
      return "VARCHAR(" + std::to_string(f.length) + ")";
    case 'V':
      return "VARCHAR(" + std::to_string(f.length) + ")";
    case 'N':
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

bool CDbfMemo::Read(std::uint32_t block, std::string& out, bool& binary, std::string& error) const {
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
        if (length < 8 || length - 8 > rest.size() - 8) {
          error = "memo block " + std::to_string(block) + " runs past the end of the memo file";
          return false;
        }
        std::string_view text = rest.substr(8, length - 8);
        std::size_t end = text.find_first_of(std::string_view("\x1A\x1F", 2));
        out.assign(text.substr(0, end));
        return true;
      }
      [[fallthrough]];
    default: {
      std::size_t end = rest.find('\x1A');
      out.assign(rest.substr(0, end));
      return true;
    }
  }
}

CDbfTableSource::CDbfTableSource(std::string_view dbf, std::string_view memo, MemoKind memoKind,
                                 std::shared_ptr<const void> keepAlive)
    : dbf_(dbf), memoData_(memo), memoKind_(memoKind), keepAlive_(std::move(keepAlive)) {}

bool CDbfTableSource::Open() {
  if (!ParseDbfHeader(dbf_, header_, error_)) return false;
  if (header_.hasMemoFields && memoKind_ != MemoKind::None) memo_ = std::make_unique<CDbfMemo>(memoData_, memoKind_);
  columns_.clear();
  visibleFields_.clear();
  for (std::size_t i = 0; i < header_.fields.size(); ++i) {
    const DbfField& f = header_.fields[i];
    if (f.hidden) continue;
    visibleFields_.push_back(static_cast<int>(i));
    columns_.push_back({f.name, DbfDeclaredType(f, header_)});
  }
  nextRecord_ = 0;
  return true;
}

bool CDbfTableSource::DecodeField(const DbfField& f, std::string_view raw, std::string_view record, CellValue& v) {
  if (f.nullBit >= 0 && header_.nullFlagsField >= 0) {
    const DbfField& nf = header_.fields[static_cast<std::size_t>(header_.nullFlagsField)];
    unsigned char byte = static_cast<unsigned char>(record[nf.offset + static_cast<std::uint32_t>(f.nullBit / 8)]);
    if (byte & (1u << (f.nullBit % 8))) {
      v.SetNull();
      return true;
    }
  }
  const bool dbase7 = IsDbase7(header_.version);
  switch (f.type) {
    case 'C':
    case 'V': {
      std::string_view text = raw;
      if (f.varLengthBit >= 0) {
        const DbfField& nf = header_.fields[static_cast<std::size_t>(header_.nullFlagsField)];
        unsigned char byte = static_cast<unsigned char>(record[nf.offset + static_cast<std::uint32_t>(f.varLengthBit / 8)]);
        if (byte & (1u << (f.varLengthBit % 8))) {
          std::size_t n = static_cast<unsigned char>(raw.back());
          text = raw.substr(0, std::min(n, raw.size() - 1));
        }
      }
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
      v.kind = CellValue::Text;
      v.bytes = CodePageToUtf8(text, header_.codePage);
      return true;
    }
    case 'N':
    case 'F': {
      std::string_view t = Trim(raw);
      while (!t.empty() && t.front() == '*') t.remove_prefix(1);
      while (!t.empty() && t.back() == '*') t.remove_suffix(1);
      if (t.empty()) {
        v.SetNull();
        return true;
      }
      if (f.type == 'N' && f.decimals == 0) {
        std::int64_t n = 0;
        std::string_view digits = t.front() == '+' ? t.substr(1) : t;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec == std::errc() && p == digits.data() + digits.size()) {
          v.SetInteger(n);
          return true;
        }
      }
      scratch_.assign(t);
      for (char& c : scratch_)
        if (c == ',') c = '.';
      char* end = nullptr;
      double d = std::strtod(scratch_.c_str(), &end);
      if (end == scratch_.c_str() || *end != '\0' || !std::isfinite(d)) v.SetNull();
      else v.SetReal(d);
      return true;
    }
    case 'D': {
      int y, m, d;
      auto num = [&](std::size_t at, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
          if (raw[i] < '0' || raw[i] > '9') return false;
          out = out * 10 + (raw[i] - '0');
        }
        return true;
      };
      if (raw.size() >= 8 && num(0, 4, y) && num(4, 2, m) && num(6, 2, d) && IsValidDate(y, m, d))
        v.SetText(FormatDate(y, m, d));
      else
        v.SetNull();
      return true;
    }
    case 'L': {
      char c = raw[0];
      if (std::strchr("TtYy", c) && c) v.SetInteger(1);
      else if (std::strchr("FfNn", c) && c) v.SetInteger(0);
      else v.SetNull();
      return true;
    }
    case 'I':
    case '+': {
      if (raw.size() < 4) {
        v.SetNull();
        return true;
      }
      if (dbase7) v.SetInteger(static_cast<std::int32_t>(U32BE(raw, 0) ^ 0x80000000u));
      else v.SetInteger(static_cast<std::int32_t>(U32LE(raw, 0)));
      return true;
    }
    case 'Y':
      if (raw.size() < 8) v.SetNull();
      else v.SetReal(static_cast<double>(static_cast<std::int64_t>(U64LE(raw, 0))) / 10000.0);
      return true;
    case 'T': {
      if (raw.size() < 8 || Trim(raw).empty()) {
        v.SetNull();
        return true;
      }
      std::uint32_t julian = U32LE(raw, 0);
      std::uint32_t ms = U32LE(raw, 4);
      if (julian == 0 || ms >= 86400000u) {
        v.SetNull();
        return true;
      }
      DateTimeParts p;
      CivilFromDays(static_cast<std::int64_t>(julian) - 2440588, p.year, p.month, p.day);
      if (!IsValidDate(p.year, p.month, p.day)) {
        v.SetNull();
        return true;
      }
      p.hour = static_cast<int>(ms / 3600000u);
      p.minute = static_cast<int>(ms / 60000u % 60u);
      p.second = static_cast<int>(ms / 1000u % 60u);
      p.fraction = ms % 1000u * 1000000u;
      v.SetText(FormatTimestamp(p));
      return true;
    }
    case 'O':
    case '@': {
      if (raw.size() < 8) {
        v.SetNull();
        return true;
      }
      std::uint64_t bits = (static_cast<std::uint64_t>(U32BE(raw, 0)) << 32) | U32BE(raw, 4);
      if (dbase7) bits = (bits & 0x8000000000000000ull) ? (bits & ~0x8000000000000000ull) : ~bits;
      else bits = U64LE(raw, 0);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      if (!std::isfinite(d)) {
        v.SetNull();
        return true;
      }
      if (f.type == 'O') {
        v.SetReal(d);
        return true;
      }
      // dBase 7 timestamps count milliseconds from day 0 of the Julian calendar.
      double days = d / 86400000.0;
      if (days < 1721426.0 || days > 5373484.0) {
        v.SetNull();
        return true;
      }
      double whole = std::floor(days);
      DateTimeParts p;
      CivilFromDays(static_cast<std::int64_t>(whole) - 2440588, p.year, p.month, p.day);
      auto msOfDay = static_cast<std::int64_t>(std::llround((days - whole) * 86400000.0));
      if (msOfDay >= 86400000) msOfDay = 86399999;
      p.hour = static_cast<int>(msOfDay / 3600000);
      p.minute = static_cast<int>(msOfDay / 60000 % 60);
      p.second = static_cast<int>(msOfDay / 1000 % 60);
      v.SetText(FormatTimestamp(p));
      return true;
    }
    case 'B':
      if (header_.visualFoxPro) {
        if (raw.size() < 8) {
          v.SetNull();
          return true;
        }
        std::uint64_t bits = U64LE(raw, 0);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) v.SetReal(d);
        else v.SetNull();
        return true;
      }
      [[fallthrough]];
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
      std::uint32_t block = 0;
      if (raw.size() == 4) {
        block = U32LE(raw, 0);
      } else {
        std::string_view t = Trim(raw);
        if (!t.empty()) {
          auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), block);
          if (ec != std::errc() || p != t.data() + t.size()) {
            error_ = "field " + f.name + " holds an invalid memo reference";
            return false;
          }
        }
      }
      if (block == 0) {
        v.SetNull();
        return true;
      }
      if (!memo_) {
        error_ = "the memo file of the table is missing";
        return false;
      }
      bool binary = false;
      std::string memoError;
      if (!memo_->Read(block, v.bytes, binary, memoError)) {
        error_ = "field " + f.name + ": " + memoError;
        return false;
      }
      bool asText = f.type == 'M' && !binary;
      if (asText) {
        v.kind = CellValue::Text;
        v.bytes = CodePageToUtf8(v.bytes, header_.codePage);
      } else {
        v.kind = CellValue::Blob;
      }
      return true;
    }
    case 'Q':
      v.SetBlob(raw);
      return true;
    default:
      v.SetNull();
      return true;
  }
}

bool CDbfTableSource::NextRow(std::vector<CellValue>& row) {
  if (!error_.empty()) return false;
  row.resize(columns_.size());
  while (nextRecord_ < header_.recordCount) {
    std::size_t start = header_.headerLength + static_cast<std::size_t>(nextRecord_) * header_.recordLength;
    ++nextRecord_;
    if (progress_ && start - reported_ >= (1u << 20)) {
      progress_(start);
      reported_ = start;
    }
    std::string_view record = dbf_.substr(start, header_.recordLength);
    if (record[0] == 0x1A) {  // end-of-file marker before the announced count
      nextRecord_ = header_.recordCount;
      return false;
    }
    // ' ' marks a live record, '*' a deleted one; anything else is no record.
    if (record[0] != ' ') continue;
    for (std::size_t c = 0; c < visibleFields_.size(); ++c) {
      const DbfField& f = header_.fields[static_cast<std::size_t>(visibleFields_[c])];
      if (!DecodeField(f, record.substr(f.offset, f.length), record, row[c])) return false;
    }
    return true;
  }
  return false;
}

}  // namespace tavrin
