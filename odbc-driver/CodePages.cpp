/*
 * Converts text between desktop code pages and UTF-8. Pure ASCII is returned unchanged, the four
 * East Asian multi-byte pages run through iconv on each call, and the other pages use a 256-entry
 * table that iconv fills on first use and later calls share. Page 0 is resolved to UTF-8 or
 * Windows-1252 before a table is chosen.
 */
#include "odbc-driver/CodePages.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Utf8Codec.h"

namespace tavrin {
namespace {

struct LanguageDriver {
  std::uint8_t id;
  int codePage;
};

constexpr LanguageDriver kLanguageDrivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},
    {0x0A, 850},  {0x0B, 437},  {0x0D, 437},  {0x0E, 850},   {0x0F, 437},  {0x10, 850},
    {0x11, 437},  {0x12, 850},  {0x13, 932},  {0x14, 850},   {0x15, 437},  {0x16, 850},
    {0x17, 865},  {0x18, 437},  {0x19, 437},  {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860},  {0x25, 850},
    {0x26, 866},  {0x37, 850},  {0x40, 852},  {0x4D, 936},   {0x4E, 949},  {0x4F, 950},
    {0x50, 874},  {0x57, 1252}, {0x58, 1252}, {0x59, 1252},  {0x64, 852},  {0x65, 866},
    {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x78, 950},  {0x79, 949},
    {0x7A, 936},  {0x7B, 932},  {0x7C, 874},  {0x7D, 1255},  {0x7E, 1256}, {0x96, 10007},
    {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
    {0xCC, 1257},
};

// Only builds a name; whether iconv knows it shows when the converter is opened. 28592 gives
// ISO-8859-2 and 850 gives CP850.
std::string IconvName(int codePage) {
  switch (codePage) {
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10006: return "MACGREEK";
    case 932: return "CP932";
    case 936: return "GBK";
    case 949: return "CP949";
    case 950: return "BIG5";
    case 874: return "CP874";
    case 28591: case 28592: case 28593: case 28594: case 28595: case 28596: case 28597: case 28598: case 28599:
      return "ISO-8859-" + std::to_string(codePage - 28590);
    case 28605: return "ISO-8859-15";
    default: return "CP" + std::to_string(codePage);
  }
}

// In these pages a character can take two bytes, which a table indexed by one byte cannot hold. A
// page missing from this test is read byte by byte through TableFor.
bool IsMultiByte(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// A single-byte code page as two tables built once from iconv.
struct SingleByteTable {
  // U+FFFD marks an undefined byte here; such bytes get no entry in fromUnicode.
  std::array<std::uint32_t, 256> toUnicode{};
  std::map<std::uint32_t, unsigned char> fromUnicode;
};

// The reference stays valid after the lock is released: each table is owned through a pointer, is
// not erased, and is not changed once it is built. The lock covers the whole build, so a second
// thread cannot see a half-filled table.
const SingleByteTable& TableFor(int codePage) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<SingleByteTable>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = tables[codePage];
  if (slot) return *slot;
  slot = std::make_unique<SingleByteTable>();
  iconv_t cd = iconv_open("UTF-32LE", IconvName(codePage).c_str());
  // A page iconv does not know is filled, and kept, with the Windows-1252 reading.
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", "CP1252");
  for (int byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[8] = {};
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    std::uint32_t cp = 0xFFFD;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      // Back to the initial state, so that a byte that failed or was incomplete cannot affect the
      // next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Four bytes left of eight means exactly one code point came out; anything else counts as
      // undefined.
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 4)
        cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<std::uint32_t>(out[3]) << 24);
    }
    // ASCII bytes keep their own value even when no converter could be opened.
    if (byte < 0x80 && cp == 0xFFFD) cp = static_cast<std::uint32_t>(byte);
    slot->toUnicode[byte] = cp;
    // emplace keeps the first entry, so when two bytes read as the same character the lower byte
    // is the one written back.
    if (cp != 0xFFFD) slot->fromUnicode.emplace(cp, static_cast<unsigned char>(byte));
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return *slot;
}

// Returns the text unchanged when iconv cannot open the pair. A replacement of 0 stands for U+FFFD
// in UTF-8, so it fits only calls whose target is UTF-8.
std::string IconvConvert(std::string_view text, const char* to, const char* from, char replacement) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string buffer(text);
  char* in = buffer.data();
  std::size_t inLeft = buffer.size();
  char chunk[4096];
  while (inLeft > 0) {
    char* outp = chunk;
    std::size_t outLeft = sizeof chunk;
    std::size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outp - chunk));
    if (r == static_cast<std::size_t>(-1)) {
      // Only the chunk is full: its content is already appended and iconv has moved the input on,
      // so the loop resumes there.
      if (errno == E2BIG) continue;
      // An invalid or incomplete sequence: replace one byte and go on.
      if (replacement) out += replacement;
      else out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

int CodePageOfLanguageDriver(std::uint8_t languageDriver) {
  for (const auto& d : kLanguageDrivers)
    if (d.id == languageDriver) return d.codePage;
  return 0;
}

bool KnownCodePage(int codePage) {
  if (codePage == 65001) return true;
  if (codePage <= 0) return false;
  // Opening a converter is the test itself, so the answer depends on the iconv installed.
  iconv_t cd = iconv_open("UTF-8", IconvName(codePage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

std::uint32_t CodePointOfByte(unsigned char byte, int codePage) { return TableFor(codePage).toUnicode[byte]; }

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The loop ends only if utf8::Decode also moves i forward when it fails.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t cp;
    if (utf8::Decode(text, i, cp)) out.append(text.substr(start, i - start));
    else out += "\xEF\xBF\xBD";
  }
  return out;
}

std::string CodePageToUtf8(std::string_view text, int codePage) {
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  // This comes before the page is looked at, so an unknown page makes no difference to ASCII text.
  if (ascii) return std::string(text);
  if (codePage == 0) {
    if (utf8::IsValid(text)) return std::string(text);
    codePage = 1252;
  }
  if (codePage == 65001) return SanitizeUtf8(text);
  if (IsMultiByte(codePage)) return IconvConvert(text, "UTF-8", IconvName(codePage).c_str(), 0);
  const SingleByteTable& table = TableFor(codePage);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char c : text) AppendUtf8(out, table.toUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(utf8);
  if (codePage == 65001 || codePage == 0) return SanitizeUtf8(utf8);
  if (IsMultiByte(codePage)) return IconvConvert(utf8, IconvName(codePage).c_str(), "UTF-8", '?');
  const SingleByteTable& table = TableFor(codePage);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!utf8::Decode(utf8, i, cp)) {
      out += '?';
      continue;
    }
    auto it = table.fromUnicode.find(cp);
    // U+FFFD is not a key of the table, so it becomes '?' like any other character outside the
    // page.
    out += it == table.fromUnicode.end() ? '?' : static_cast<char>(it->second);
  }
  return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) { utf8::Append(out, cp); }

std::string Utf16ToUtf8(std::u16string_view utf16) { return utf8::FromUtf16(utf16); }

void AppendUtf16(std::u16string& out, std::string_view text) { utf8::AppendAsUtf16(out, text); }

}  // namespace tavrin
