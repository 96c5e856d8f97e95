/*
 * Finds a named stream in a compound file and returns its bytes, or a view of them where they lie
 * in one piece. Open() has to succeed before Find(): it loads the sector table first, because the
 * directory, the mini stream and the mini table are all read by following chains in it. Find()
 * then scans the directory and picks the regular or the mini sectors by the stream's size.
 * Failures travel as message texts, and an empty text means success.
 */
#include "odbc-driver/formats/xls/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tavrin {
namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr const char* kDamaged = "The file is damaged: its container structure is invalid.";

// No bounds check here: the caller makes sure that both bytes exist. The casts to unsigned char
// keep a byte such as 0x80 from being sign-extended into the upper bits.
std::uint16_t U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

class Container {
 public:
  explicit Container(std::string_view file) : file_(file) {}

  std::string Open() {
    if (file_.size() < 512) return "The file is too short to be a workbook.";
    unsigned shift = U16(file_, 0x1E);
    unsigned miniShift = U16(file_, 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6) return kDamaged;
    sectorSize_ = std::size_t{1} << shift;
    miniSectorSize_ = std::size_t{1} << miniShift;
    miniCutoff_ = U32(file_, 0x38);
    // Sectors that may exist at all, given the file length (the last one may be short).
    sectorCount_ = file_.size() > sectorSize_ ? (file_.size() - 1) / sectorSize_ : 0;

    // The allocation table's own sectors: 109 in the header, then the chain of extension sectors.
    std::uint32_t fatSectors = U32(file_, 0x2C);
    // Checked before any list grows to this length. A file of 1512 bytes with 512-byte sectors has
    // 1511 / 512 = 2 sectors, the second one short.
    if (fatSectors > sectorCount_) return kDamaged;
    std::vector<std::uint32_t> fatList;
    // 0x4C + 109 * 4 = 512, so these reads stay inside the header whose length was checked above.
    for (std::size_t i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(U32(file_, 0x4C + i * 4));
    std::uint32_t difat = U32(file_, 0x44);
    // The last word of an extension sector links to the next one: a 512-byte sector holds 127
    // entries and the link.
    std::size_t perDifat = sectorSize_ / 4 - 1;
    std::size_t guard = 0;
    while (fatList.size() < fatSectors) {
      // The guard counts the extension sectors visited, so links that form a circle end in an
      // error.
      if (difat > kMaxRegularSector || difat >= sectorCount_ || ++guard > sectorCount_) return kDamaged;
      std::string_view s = Sector(difat);
      for (std::size_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i) fatList.push_back(U32(s, i * 4));
      difat = U32(s, perDifat * 4);
    }
    fat_.reserve(fatList.size() * sectorSize_ / 4);
    for (std::uint32_t sec : fatList) {
      if (sec >= sectorCount_) return kDamaged;
      std::string_view s = Sector(sec);
      // The entry at index n is the number of the sector that follows sector n in its chain.
      for (std::size_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(U32(s, i * 4));
    }

    std::string error;
    if (!ReadChain(U32(file_, 0x30), directory_, SIZE_MAX, error)) return error;
    // The first 128-byte entry must be the root (type 5), because its start and size fields
    // describe the mini stream.
    if (directory_.size() < 128 || static_cast<unsigned char>(directory_[66]) != 5) return kDamaged;
    // Mini stream (held by the root entry) and its allocation table.
    std::uint32_t rootStart = U32(directory_, 116);
    std::uint32_t rootSize = U32(directory_, 120);
    if (rootSize > 0 && !ReadChain(rootStart, miniStream_, rootSize, error)) return error;
    if (U32(file_, 0x40) > 0) {
      std::string miniFatBytes;
      if (!ReadChain(U32(file_, 0x3C), miniFatBytes, SIZE_MAX, error)) return error;
      for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat_.push_back(U32(miniFatBytes, i));
    }
    return {};
  }

  CompoundStreamResult Find(const std::vector<std::string>& names, bool inPlace) {
    CompoundStreamResult result;
    for (const auto& wanted : names) {
      // The names form the outer loop, so an earlier name wins wherever its entry stands in the
      // directory. Entries are scanned one after another, without following the directory's tree
      // links.
      for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
        std::string_view entry = std::string_view(directory_).substr(at, 128);
        if (static_cast<unsigned char>(entry[66]) != 2) continue;
        if (!NameEquals(entry, wanted)) continue;
        std::uint32_t start = U32(entry, 116);
        std::uint32_t size = U32(entry, 120);
        // With a cutoff of 4096, a stream of 4095 bytes lies in the mini stream and one of 4096
        // bytes in regular sectors.
        if (size < miniCutoff_) {
          if (!ReadMiniChain(start, result.bytes, size, result.error)) return result;
        } else if (inPlace && Consecutive(start, size)) {
          // The view points into the caller's file bytes and is valid only as long as they are.
          result.view = file_.substr((static_cast<std::size_t>(start) + 1) * sectorSize_, size);
        } else if (!ReadChain(start, result.bytes, size, result.error)) {
          return result;
        }
        return result;
      }
    }
    result.error = "The file holds no workbook.";
    return result;
  }

 private:
  // True when the chain from `sector` runs through consecutive sectors for
  // `size` bytes, all inside the file.
  bool Consecutive(std::uint32_t sector, std::size_t size) const {
    if ((static_cast<std::size_t>(sector) + 1) * sectorSize_ + size > file_.size()) return false;
    // Rounded up: 5000 bytes in 512-byte sectors take 10 sectors, so 9 links are compared. The
    // link of the last sector does not matter.
    const std::size_t sectors = (size + sectorSize_ - 1) / sectorSize_;
    for (std::size_t i = 0; i + 1 < sectors; ++i) {
      const std::size_t n = static_cast<std::size_t>(sector) + i;
      if (n >= sectorCount_ || n >= fat_.size() || fat_[n] != n + 1) return false;
    }
    return true;
  }

  std::string_view Sector(std::uint32_t n) const {
    // The header takes the place of one sector, so sector 0 starts at sectorSize_. Callers pass n
    // < sectorCount_, which keeps this offset inside the file; substr would throw beyond its end.
    std::size_t at = (static_cast<std::size_t>(n) + 1) * sectorSize_;
    std::string_view s = file_.substr(at, sectorSize_);
    if (s.size() < sectorSize_) {
      // A short last sector: pad it, its missing part is unused.
      padded_.assign(s.data(), s.size());
      padded_.resize(sectorSize_, '\0');
      return padded_;
    }
    return s;
  }

  static bool NameEquals(std::string_view entry, const std::string& wanted) {
    unsigned nameBytes = U16(entry, 64);
    // The stored length is in bytes and includes the terminating null: an 8-letter name has 18,
    // and (18 - 2) / 2 = 8.
    if (nameBytes < 2 || nameBytes > 64 || (nameBytes - 2) / 2 != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      std::uint16_t c = U16(entry, i * 2);
      if (c > 0x7F) return false;
      char a = static_cast<char>(c), b = wanted[i];
      if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
      if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
      if (a != b) return false;
    }
    return true;
  }

  // Follows a chain of regular sectors; `limit` bytes at most (SIZE_MAX: the whole chain).
  bool ReadChain(std::uint32_t sector, std::string& out, std::size_t limit, std::string& error) {
    out.clear();
    if (limit != SIZE_MAX) {
      // A stream cannot be larger than all sectors together; testing this first keeps a damaged
      // size from reserving huge memory.
      if (limit > sectorCount_ * sectorSize_) { error = kDamaged; return false; }
      out.reserve(limit);
    }
    std::vector<bool> seen(sectorCount_, false);
    while (sector != kEndOfChain && out.size() < limit) {
      if (sector >= sectorCount_ || sector >= fat_.size() || seen[sector]) {
        error = kDamaged;  // outside the file, or a chain that runs in a circle
        return false;
      }
      seen[sector] = true;
      std::string_view s = Sector(sector);
      // The last sector is cut to what is still wanted: 700 bytes are 512 from the first sector
      // and 188 from the second.
      out.append(s.data(), std::min(s.size(), limit - out.size()));
      sector = fat_[sector];
    }
    if (limit != SIZE_MAX && out.size() < limit) {
      error = "The file is damaged: a stream ends early.";
      return false;
    }
    return true;
  }

  bool ReadMiniChain(std::uint32_t sector, std::string& out, std::size_t limit, std::string& error) {
    out.clear();
    std::vector<bool> seen(miniFat_.size(), false);
    while (sector != kEndOfChain && out.size() < limit) {
      // Mini sectors count from the start of the mini stream, with no header before them, so there
      // is no + 1 as in Sector().
      std::size_t at = static_cast<std::size_t>(sector) * miniSectorSize_;
      if (sector >= miniFat_.size() || at + miniSectorSize_ > miniStream_.size() || seen[sector]) {
        error = kDamaged;
        return false;
      }
      seen[sector] = true;
      out.append(miniStream_, at, std::min(miniSectorSize_, limit - out.size()));
      sector = miniFat_[sector];
    }
    if (out.size() < limit) {
      error = "The file is damaged: a stream ends early.";
      return false;
    }
    return true;
  }

  std::string_view file_;
  std::size_t sectorSize_ = 512, miniSectorSize_ = 64, miniCutoff_ = 4096, sectorCount_ = 0;
  std::vector<std::uint32_t> fat_, miniFat_;
  std::string directory_, miniStream_;
  // Mutable because Sector() is const but has to keep the padded copy alive for its caller.
  mutable std::string padded_;
};

}  // namespace

bool IsCompoundFile(std::string_view file) {
  return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

CompoundStreamResult ReadCompoundStream(std::string_view file, const std::vector<std::string>& names, bool inPlace) {
  CompoundStreamResult result;
  if (!IsCompoundFile(file)) {
    result.error = "The file is not an Excel workbook.";
    return result;
  }
  Container container(file);
  result.error = container.Open();
  if (!result.error.empty()) return result;
  return container.Find(names, inPlace);
}

}  // namespace tavrin
