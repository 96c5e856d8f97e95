#pragma once
// Writes small Excel 97-2003 workbooks byte by byte, for tests, benchmarks and
// fuzz seeds: a BIFF8 workbook stream (globals, then one substream per sheet)
// wrapped in a compound file of one stream.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::test {

class CBiffBytes {
 public:
  CBiffBytes& U8(unsigned v) { bytes_ += static_cast<char>(v & 0xFF); return *this; }
  CBiffBytes& U16(unsigned v) { return U8(v).U8(v >> 8); }
  CBiffBytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  CBiffBytes& F64(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return U32(static_cast<std::uint32_t>(bits)).U32(static_cast<std::uint32_t>(bits >> 32));
  }
  CBiffBytes& Raw(const std::string& s) { bytes_ += s; return *this; }
  // Characters of a UTF-8 text as UTF-16 code units.
  static std::vector<std::uint16_t> Utf16(const std::string& utf8) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
      auto c = static_cast<unsigned char>(utf8[i]);
      std::uint32_t cp = c;
      std::size_t n = 1;
      if (c >= 0xF0) { cp = c & 0x07; n = 4; }
      else if (c >= 0xE0) { cp = c & 0x0F; n = 3; }
      else if (c >= 0xC0) { cp = c & 0x1F; n = 2; }
      for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
      i += n;
      if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        out.push_back(static_cast<std::uint16_t>(cp));
      }
    }
    return out;
  }
  // Option byte and characters: compressed when every character fits in a byte.
  CBiffBytes& Chars(const std::vector<std::uint16_t>& units) {
    bool wide = false;
    for (auto u : units) wide = wide || u > 0xFF;
    U8(wide ? 1 : 0);
    for (auto u : units) wide ? U16(u) : U8(u);
    return *this;
  }
  // A unicode string with a 1- or 2-byte character count.
  CBiffBytes& Text(const std::string& utf8, int countBytes) {
    auto units = Utf16(utf8);
    countBytes == 1 ? U8(static_cast<unsigned>(units.size())) : U16(static_cast<unsigned>(units.size()));
    return Chars(units);
  }
  void Patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Builds a workbook stream record by record.
class CBiffWriter {
 public:
  void Record(unsigned type, const CBiffBytes& body) { Record(type, body.Bytes()); }
  void Record(unsigned type, const std::string& body) {
    stream_.U16(type).U16(static_cast<unsigned>(body.size())).Raw(body);
  }
  void Bof(bool sheet) { Record(0x0809, CBiffBytes().U16(0x0600).U16(sheet ? 0x0010 : 0x0005).U16(0).U16(1997).U32(0).U32(6)); }
  void Eof() { Record(0x000A, std::string()); }
  // A BOUNDSHEET whose position is filled in by PatchSheetOffset.
  std::size_t BoundSheet(const std::string& name) {
    std::size_t at = stream_.Bytes().size() + 4;
    Record(0x0085, CBiffBytes().U32(0).U8(0).U8(0).Text(name, 1));
    return at;
  }
  std::size_t Here() const { return stream_.Bytes().size(); }
  void PatchSheetOffset(std::size_t boundSheetBody, std::size_t offset) {
    stream_.Patch32(boundSheetBody, static_cast<std::uint32_t>(offset));
  }
  // An XF record that shows its cells with number format `format`.
  void Xf(unsigned format) { Record(0x00E0, CBiffBytes().U16(0).U16(format).U16(0xFFF5).U16(0x20).U32(0).U32(0).U32(0).U16(0)); }
  void Format(unsigned index, const std::string& text) { Record(0x041E, CBiffBytes().U16(index).Text(text, 2)); }
  // Shared strings in one record.
  void Sst(const std::vector<std::string>& strings) {
    CBiffBytes body;
    body.U32(static_cast<std::uint32_t>(strings.size())).U32(static_cast<std::uint32_t>(strings.size()));
    for (const auto& s : strings) body.Text(s, 2);
    Record(0x00FC, body);
  }
  void Number(unsigned row, unsigned col, unsigned xf, double v) { Record(0x0203, CBiffBytes().U16(row).U16(col).U16(xf).F64(v)); }
  void LabelSst(unsigned row, unsigned col, unsigned xf, std::uint32_t index) {
    Record(0x00FD, CBiffBytes().U16(row).U16(col).U16(xf).U32(index));
  }
  void Label(unsigned row, unsigned col, const std::string& text) { Record(0x0204, CBiffBytes().U16(row).U16(col).U16(15).Text(text, 2)); }
  void Rk(unsigned row, unsigned col, unsigned xf, std::uint32_t rk) { Record(0x027E, CBiffBytes().U16(row).U16(col).U16(xf).U32(rk)); }
  void BoolErr(unsigned row, unsigned col, unsigned value, bool error) {
    Record(0x0205, CBiffBytes().U16(row).U16(col).U16(15).U8(value).U8(error ? 1 : 0));
  }
  // A formula cell with its cached result: 8 result bytes as Excel stores them.
  void Formula(unsigned row, unsigned col, unsigned xf, const CBiffBytes& result8) {
    Record(0x0006, CBiffBytes().U16(row).U16(col).U16(xf).Raw(result8.Bytes()).U16(0).U32(0).U16(3).U8(0x1E).U16(1));
  }
  void String(const std::string& text) { Record(0x0207, CBiffBytes().Text(text, 2)); }
  CBiffBytes& Stream() { return stream_; }

 private:
  CBiffBytes stream_;
};

// The workbook stream as a compound file with the single stream `streamName`
// ("Workbook"; Excel 5/95 files call it "Book"). `shift` 9 gives 512-byte
// sectors, 12 gives 4096-byte sectors.
inline std::string WrapInCompoundFile(std::string stream, unsigned shift = 9, const std::string& streamName = "Workbook") {
  const std::size_t sector = std::size_t{1} << shift;
  if (stream.size() < 4096) stream.resize(4096, '\0');  // keeps it out of the mini stream
  const std::size_t streamSize = stream.size();
  const std::size_t dataSectors = (stream.size() + sector - 1) / sector;
  const std::size_t perFat = sector / 4;
  // Sector ids of the FAT beyond the header's 109 go into DIFAT sectors
  // (127 ids and the next DIFAT sector's id each, for 512-byte sectors).
  std::size_t fatSectors = 1, difatSectors = 0;
  for (;;) {
    difatSectors = fatSectors > 109 ? (fatSectors - 109 + perFat - 2) / (perFat - 1) : 0;
    if (fatSectors * perFat >= dataSectors + fatSectors + difatSectors + 1) break;
    ++fatSectors;
  }
  const std::size_t difatStart = dataSectors + fatSectors;
  const std::size_t dirSector = difatStart + difatSectors;
  std::vector<std::uint32_t> fat(fatSectors * perFat, 0xFFFFFFFF);
  for (std::size_t i = 0; i < dataSectors; ++i) fat[i] = i + 1 < dataSectors ? static_cast<std::uint32_t>(i + 1) : 0xFFFFFFFE;
  for (std::size_t i = 0; i < fatSectors; ++i) fat[dataSectors + i] = 0xFFFFFFFD;
  for (std::size_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = 0xFFFFFFFC;
  fat[dirSector] = 0xFFFFFFFE;

  CBiffBytes header;
  header.Raw(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)).Raw(std::string(16, '\0'));
  header.U16(0x3E).U16(shift == 12 ? 4 : 3).U16(0xFFFE).U16(shift).U16(6).Raw(std::string(6, '\0'));
  header.U32(0).U32(static_cast<std::uint32_t>(fatSectors)).U32(static_cast<std::uint32_t>(dirSector)).U32(0);
  header.U32(4096).U32(0xFFFFFFFE).U32(0);
  header.U32(difatSectors ? static_cast<std::uint32_t>(difatStart) : 0xFFFFFFFE).U32(static_cast<std::uint32_t>(difatSectors));
  for (std::size_t i = 0; i < 109; ++i) header.U32(i < fatSectors ? static_cast<std::uint32_t>(dataSectors + i) : 0xFFFFFFFF);
  std::string file = header.Bytes();
  file.resize(sector, '\0');
  stream.resize(dataSectors * sector, '\0');
  file += stream;
  CBiffBytes fatBytes;
  for (auto e : fat) fatBytes.U32(e);
  file += fatBytes.Bytes();
  CBiffBytes difat;
  for (std::size_t d = 0, next = 109; d < difatSectors; ++d) {
    for (std::size_t k = 0; k + 1 < perFat; ++k, ++next)
      difat.U32(next < fatSectors ? static_cast<std::uint32_t>(dataSectors + next) : 0xFFFFFFFF);
    difat.U32(d + 1 < difatSectors ? static_cast<std::uint32_t>(difatStart + d + 1) : 0xFFFFFFFE);
  }
  file += difat.Bytes();
  auto entry = [](const std::string& name, unsigned type, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    CBiffBytes e;
    for (char c : name) e.U16(static_cast<unsigned char>(c));
    e.Raw(std::string(64 - name.size() * 2, '\0'));
    e.U16(static_cast<unsigned>(name.size() * 2 + 2)).U8(type).U8(1);
    e.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(child).Raw(std::string(36, '\0'));
    e.U32(start).U32(size).U32(0);
    return e.Bytes();
  };
  std::string dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                    entry(streamName, 2, 0xFFFFFFFF, 0, static_cast<std::uint32_t>(streamSize));
  dir.resize(sector, '\0');
  file += dir;
  return file;
}

// Cell formats every built workbook offers, by XF index.
constexpr unsigned kXfGeneral = 15, kXfDate = 16, kXfTime = 17, kXfDateTime = 18, kXfCustom = 19;

struct SheetSpec {
  std::string name;
  std::function<void(CBiffWriter&)> cells;
};

// A workbook of the given sheets. `globals` writes records right after the
// workbook's BOF (date system, password, shared strings, formats, names);
// XF 19 shows format 164, which `globals` may define with a FORMAT record.
inline std::string BuildWorkbook(const std::vector<SheetSpec>& sheets,
                                 const std::function<void(CBiffWriter&)>& globals = {}, unsigned shift = 9) {
  CBiffWriter w;
  w.Bof(false);
  if (globals) globals(w);
  for (unsigned i = 0; i <= kXfGeneral; ++i) w.Xf(0);
  w.Xf(14);
  w.Xf(21);
  w.Xf(22);
  w.Xf(164);
  std::vector<std::size_t> patches;
  for (const auto& sheet : sheets) patches.push_back(w.BoundSheet(sheet.name));
  w.Eof();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    w.PatchSheetOffset(patches[i], w.Here());
    w.Bof(true);
    if (sheets[i].cells) sheets[i].cells(w);
    w.Eof();
  }
  return WrapInCompoundFile(w.Stream().Bytes(), shift);
}

}  // namespace tavrin::test
