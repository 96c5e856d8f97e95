#include "odbc-driver/DbfWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "odbc-driver/CodePages.h"
#include "odbc-driver/DateCalc.h"
#include "odbc-driver/MappedFile.h"

namespace tavrin {
namespace {

void PutU16LE(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutU32LE(std::string& s, std::size_t at, std::uint32_t v) {
  PutU16LE(s, at, v & 0xFFFF);
  PutU16LE(s, at + 2, v >> 16);
}
void PutU32BE(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>((v >> 24) & 0xFF);
  s[at + 1] = static_cast<char>((v >> 16) & 0xFF);
  s[at + 2] = static_cast<char>((v >> 8) & 0xFF);
  s[at + 3] = static_cast<char>(v & 0xFF);
}
void AppendU32LE(std::string& s, std::uint32_t v) {
  s.append(4, '\0');
  PutU32LE(s, s.size() - 4, v);
}
void AppendU32BE(std::string& s, std::uint32_t v) {
  s.append(4, '\0');
  PutU32BE(s, s.size() - 4, v);
}

// Numeric value of a cell, also from a numeric text.
bool CellNumber(const CellValue& v, double& d) {
  if (v.kind == CellValue::Integer) d = static_cast<double>(v.integer);
  else if (v.kind == CellValue::Real) d = v.real;
  else if (v.kind == CellValue::Text) {
    char* end = nullptr;
    d = std::strtod(v.bytes.c_str(), &end);
    if (end == v.bytes.c_str() || *end != '\0') return false;
  } else {
    return false;
  }
  return std::isfinite(d);
}

class CMemoWriter {
 public:
  CMemoWriter(MemoKind kind, std::string_view memoTemplate) : kind_(kind) {
    if (kind == MemoKind::FoxPro) {
      blockSize_ = 64;
      if (memoTemplate.size() >= 8) {
        std::uint32_t size = (static_cast<unsigned char>(memoTemplate[6]) << 8) | static_cast<unsigned char>(memoTemplate[7]);
        if (size > 0) blockSize_ = size;
      }
    } else if (kind == MemoKind::Dbase4 && memoTemplate.size() >= 22) {
      std::uint32_t size = static_cast<unsigned char>(memoTemplate[20]) | (static_cast<unsigned char>(memoTemplate[21]) << 8);
      if (size >= 64 && size % 64 == 0) blockSize_ = size;
    }
    // Keep the original header block (it names the table and block size).
    std::size_t headerSize = 512;
    data_.assign(headerSize, '\0');
    if (!memoTemplate.empty()) data_.replace(0, std::min(memoTemplate.size(), headerSize), memoTemplate.substr(0, headerSize));
    if (kind == MemoKind::FoxPro) {
      data_[6] = static_cast<char>((blockSize_ >> 8) & 0xFF);
      data_[7] = static_cast<char>(blockSize_ & 0xFF);
    } else if (kind == MemoKind::Dbase4) {
      PutU16LE(data_, 20, blockSize_);
    }
    Pad();
  }

  std::uint32_t Add(std::string_view bytes, bool binary) {
    std::uint32_t block = static_cast<std::uint32_t>(data_.size() / blockSize_);
    switch (kind_) {
      case MemoKind::FoxPro:
        AppendU32BE(data_, binary ? 2u : 1u);
        AppendU32BE(data_, static_cast<std::uint32_t>(bytes.size()));
        data_.append(bytes);
        break;
      case MemoKind::Dbase4:
        data_.append("\xFF\xFF\x08\x00", 4);
        AppendU32LE(data_, static_cast<std::uint32_t>(bytes.size() + 8));
        data_.append(bytes);
        break;
      default:
        data_.append(bytes);
        data_.append("\x1A\x1A", 2);
        break;
    }
    Pad();
    return block;
  }

  std::string Finish() {
    std::uint32_t next = static_cast<std::uint32_t>(data_.size() / blockSize_);
    if (kind_ == MemoKind::FoxPro) PutU32BE(data_, 0, next);
    else PutU32LE(data_, 0, next);
    return std::move(data_);
  }

 private:
  void Pad() {
    std::size_t rem = data_.size() % blockSize_;
    if (rem) data_.append(blockSize_ - rem, '\0');
  }
  MemoKind kind_;
  std::uint32_t blockSize_ = 512;
  std::string data_;
};

bool EncodeField(const DbfField& f, const DbfHeader& h, const CellValue& v, CMemoWriter* memo, char* out,
                 bool& isNull, std::string& error) {
  const std::size_t width = f.length;
  std::memset(out, ' ', width);
  isNull = v.kind == CellValue::Null;
  auto tooLong = [&](const std::string& what) {
    error = "the value " + what + " does not fit field " + f.name + " (" + std::to_string(width) + " characters)";
    return false;
  };
  switch (f.type) {
    case 'C':
    case 'V': {
      if (isNull) return true;
      std::string text = v.kind == CellValue::Text || v.kind == CellValue::Blob ? v.bytes
                         : v.kind == CellValue::Integer                      ? std::to_string(v.integer)
                                                                             : std::to_string(v.real);
      std::string encoded = Utf8ToCodePage(text, h.codePage);
      while (encoded.size() > width && encoded.back() == ' ') encoded.pop_back();
      if (encoded.size() > width) return tooLong("'" + text.substr(0, 40) + "'");
      std::memcpy(out, encoded.data(), encoded.size());
      return true;
    }
    case 'N':
    case 'F': {
      if (isNull) return true;
      double d;
      if (!CellNumber(v, d)) {
        error = "field " + f.name + " takes numbers only";
        return false;
      }
      char buf[128];
      if (v.kind == CellValue::Integer && f.decimals == 0)
        std::snprintf(buf, sizeof buf, "%*lld", static_cast<int>(width), static_cast<long long>(v.integer));
      else
        std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(width), static_cast<int>(f.decimals), d);
      if (std::strlen(buf) > width) return tooLong(buf);
      std::memcpy(out, buf, width);
      return true;
    }
    case 'D': {
      if (isNull) return true;
      DateTimeParts p;
      if (v.kind != CellValue::Text || !ParseDateTimeText(v.bytes, p) || !p.hasDate) {
        error = "field " + f.name + " takes dates only";
        return false;
      }
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
      std::memcpy(out, buf, 8);
      return true;
    }
    case 'L': {
      double d = 0;
      if (isNull) out[0] = '?';
      else if (CellNumber(v, d)) out[0] = d != 0 ? 'T' : 'F';
      else {
        error = "field " + f.name + " takes true or false only";
        return false;
      }
      return true;
    }
    case 'I':
    case '+': {
      std::memset(out, 0, width);
      if (isNull) return true;
      double d;
      if (!CellNumber(v, d) || d < -2147483648.0 || d > 2147483647.0) {
        error = "field " + f.name + " takes 32-bit integers only";
        return false;
      }
      std::string tmp(4, '\0');
      PutU32LE(tmp, 0, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(d))));
      std::memcpy(out, tmp.data(), std::min<std::size_t>(4, width));
      return true;
    }
    case 'Y': {
      std::memset(out, 0, width);
      if (isNull) return true;
      double d;
      if (!CellNumber(v, d) || std::fabs(d) > 9.2e14) {
        error = "field " + f.name + " takes currency amounts only";
        return false;
      }
      auto units = static_cast<std::int64_t>(std::llround(d * 10000.0));
      for (std::size_t i = 0; i < 8 && i < width; ++i) out[i] = static_cast<char>((static_cast<std::uint64_t>(units) >> (8 * i)) & 0xFF);
      return true;
    }
    case 'T': {
      std::memset(out, 0, width);
      if (isNull) return true;
      DateTimeParts p;
      if (v.kind != CellValue::Text || !ParseDateTimeText(v.bytes, p) || !p.hasDate) {
        error = "field " + f.name + " takes dates and times only";
        return false;
      }
      std::string tmp(8, '\0');
      PutU32LE(tmp, 0, static_cast<std::uint32_t>(DaysFromCivil(p.year, p.month, p.day) + 2440588));
      PutU32LE(tmp, 4, static_cast<std::uint32_t>(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.fraction / 1000000));
      std::memcpy(out, tmp.data(), std::min<std::size_t>(8, width));
      return true;
    }
    case 'B':
      if (h.visualFoxPro) {
        std::memset(out, 0, width);
        if (isNull) return true;
        double d;
        if (!CellNumber(v, d)) {
          error = "field " + f.name + " takes numbers only";
          return false;
        }
        std::memcpy(out, &d, std::min<std::size_t>(8, width));
        return true;
      }
      [[fallthrough]];
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
      if (width == 4) std::memset(out, 0, width);
      if (isNull || (v.kind == CellValue::Text && v.bytes.empty())) return true;
      if (!memo) {
        error = "the memo file of the table cannot be written";
        return false;
      }
      std::string bytes;
      bool binary = v.kind == CellValue::Blob || f.type != 'M';
      if (v.kind == CellValue::Text) bytes = binary ? v.bytes : Utf8ToCodePage(v.bytes, h.codePage);
      else if (v.kind == CellValue::Blob) bytes = v.bytes;
      else if (v.kind == CellValue::Integer) bytes = std::to_string(v.integer);
      else bytes = std::to_string(v.real);
      std::uint32_t block = memo->Add(bytes, binary);
      if (width == 4) {
        std::string tmp(4, '\0');
        PutU32LE(tmp, 0, block);
        std::memcpy(out, tmp.data(), 4);
      } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%*u", static_cast<int>(width), block);
        if (std::strlen(buf) > width) return tooLong("memo reference");
        std::memcpy(out, buf, width);
      }
      return true;
    }
    case 'Q':
      std::memset(out, 0, width);
      if (isNull) return true;
      if (v.bytes.size() > width) return tooLong("of " + std::to_string(v.bytes.size()) + " bytes");
      std::memcpy(out, v.bytes.data(), v.bytes.size());
      return true;
    default:
      error = std::string("fields of type '") + f.type + "' cannot be written";
      return false;
  }
}

bool WriteWhole(const std::string& path, const std::string& data, mode_t mode, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write '" + path + "': " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool BuildDbfImage(const DbfHeader& h, MemoKind memoKind, std::string_view memoTemplate, CTableSource& rows,
                   std::string& dbfOut, std::string& memoOut, std::string& error) {
  std::unique_ptr<CMemoWriter> memo;
  if (h.hasMemoFields && memoKind != MemoKind::None) memo = std::make_unique<CMemoWriter>(memoKind, memoTemplate);
  std::vector<int> visible;
  for (std::size_t i = 0; i < h.fields.size(); ++i)
    if (!h.fields[i].hidden) visible.push_back(static_cast<int>(i));
  if (rows.GetColumns().size() != visible.size()) {
    error = "the table's columns no longer match the fields of its file";
    return false;
  }
  dbfOut = h.rawHeader;
  std::string record(h.recordLength, ' ');
  std::vector<CellValue> row;
  std::uint32_t count = 0;
  while (rows.NextRow(row)) {
    std::fill(record.begin(), record.end(), ' ');
    if (h.nullFlagsField >= 0) {
      const DbfField& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
      std::memset(&record[nf.offset], 0, nf.length);
    }
    for (std::size_t c = 0; c < visible.size(); ++c) {
      const DbfField& f = h.fields[static_cast<std::size_t>(visible[c])];
      bool isNull = false;
      if (!EncodeField(f, h, row[c], memo.get(), &record[f.offset], isNull, error)) return false;
      if (isNull && f.nullBit >= 0) {
        const DbfField& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
        record[nf.offset + static_cast<std::uint32_t>(f.nullBit / 8)] |= static_cast<char>(1u << (f.nullBit % 8));
      }
    }
    dbfOut += record;
    ++count;
  }
  if (!rows.GetError().empty()) {
    error = rows.GetError();
    return false;
  }
  dbfOut += '\x1A';
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  dbfOut[1] = static_cast<char>(tm.tm_year % 256);
  dbfOut[2] = static_cast<char>(tm.tm_mon + 1);
  dbfOut[3] = static_cast<char>(tm.tm_mday);
  PutU32LE(dbfOut, 4, count);
  if (memo) memoOut = memo->Finish();
  else memoOut.clear();
  return true;
}

namespace {

class CDbfPendingWrite : public CPendingWrite {
 public:
  CDbfPendingWrite(std::string dbfPath, std::string memoPath) : dbfPath_(std::move(dbfPath)), memoPath_(std::move(memoPath)) {}
  ~CDbfPendingWrite() override {
    if (done_) return;
    ::unlink(DbfTemp().c_str());
    if (!memoPath_.empty()) ::unlink(MemoTemp().c_str());
  }
  std::string DbfTemp() const { return dbfPath_ + ".tavrin-tmp"; }
  std::string MemoTemp() const { return memoPath_ + ".tavrin-tmp"; }
  const std::string& MemoPath() const { return memoPath_; }
  // Renames the memo file first: the old table file never points into a
  // memo file it does not know, and a new memo file alone is harmless.
  bool Commit(std::string& error) override {
    if (!memoPath_.empty() && ::rename(MemoTemp().c_str(), memoPath_.c_str()) != 0) {
      error = "cannot replace '" + memoPath_ + "': " + std::strerror(errno);
      return false;
    }
    if (::rename(DbfTemp().c_str(), dbfPath_.c_str()) != 0) {
      error = "cannot replace '" + dbfPath_ + "': " + std::strerror(errno);
      return false;
    }
    done_ = true;
    return true;
  }

 private:
  std::string dbfPath_, memoPath_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<CPendingWrite> PrepareDbfWrite(const std::string& dbfPath, const std::string& memoPath, CTableSource& rows,
                                               std::string& error) {
  std::string memoFile = memoPath;
  std::string dbfImage, memoImage;
  mode_t mode = 0644;
  {
    auto file = CMappedFile::Open(dbfPath, error);
    if (!file) return nullptr;
    struct stat st {};
    if (stat(dbfPath.c_str(), &st) == 0) mode = st.st_mode & 07777;
    DbfHeader header;
    if (!ParseDbfHeader(file->Data(), header, error)) {
      error = "the dBase file '" + dbfPath + "' cannot be read: " + error;
      return nullptr;
    }
    std::shared_ptr<CMappedFile> memoMap;
    if (!memoFile.empty()) memoMap = CMappedFile::Open(memoFile, error);
    if (memoFile.empty() && header.hasMemoFields) {
      bool fox = header.visualFoxPro || header.version == 0xF5 || header.version == 0xFB;
      memoFile = dbfPath.substr(0, dbfPath.size() - 4) + (fox ? ".fpt" : ".dbt");
    }
    MemoKind kind = header.hasMemoFields ? MemoKindFor(header.version, memoFile.substr(memoFile.size() - 3)) : MemoKind::None;
    std::string_view memoTemplate = memoMap ? memoMap->Data().substr(0, 512) : std::string_view();
    if (!BuildDbfImage(header, kind, memoTemplate, rows, dbfImage, memoImage, error)) return nullptr;
  }
  bool withMemo = !memoFile.empty() && !memoImage.empty();
  auto pending = std::make_unique<CDbfPendingWrite>(dbfPath, withMemo ? memoFile : std::string());
  if (!WriteWhole(pending->DbfTemp(), dbfImage, mode, error)) return nullptr;
  if (withMemo && !WriteWhole(pending->MemoTemp(), memoImage, mode, error)) return nullptr;
  return pending;
}

}  // namespace tavrin
