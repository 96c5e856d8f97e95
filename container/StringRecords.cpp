/*
 * Loads a whole string database into memory and passes its records to a callback one at a time.
 * The container class checks the file and supplies the record count; ids and texts are then taken
 * from the buffer, with each access checked against the number of bytes read.
 */
#include "container/StringRecords.h"

#include <cstring>
#include <vector>

#include "container/ByteOrder.h"
#include "container/PdbHeader.h"

namespace tavrin {

bool ForEachStringRecord(const std::string& path, const PdbOpenOptions& options,
                         const std::function<bool(const StringRecordView&)>& visit) {
  CPdbFile file;
  if (!file.Open(path, options)) return false;
  const uint64_t length = file.GetLength();
  if (length > kMaxStringDatabaseBytes) return false;
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  if (!file.Seek(0)) return false;
  // The buffer shrinks to what was really read, so size is a true bound even if the file became
  // shorter after its length was taken.
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  const size_t size = bytes.size();
  const uint16_t count = file.GetRecordCount();
  for (uint32_t i = 0; i < count; ++i) {
    StringRecordView record;
    // Bytes of the entry beyond the end of the file read as zero, as the
    // container's own GetRecordOffset reads them.
    const size_t entry = kPdbHeaderSize + size_t{kPdbRecordEntrySize} * i;
    unsigned char offset[4] = {};
    for (size_t b = 0; b < 4; ++b) {
      if (entry + b < size) offset[b] = bytes[entry + b];
    }
    record.offset = GetUInt32BE(offset);
    unsigned char id[2] = {};
    for (size_t b = 0; b < 2; ++b) {
      if (uint64_t{record.offset} + b < size) id[b] = bytes[record.offset + b];
    }
    record.id = GetUInt16BE(id);
    record.idComplete = uint64_t{record.offset} + 2 <= size;
    // An id that ends the file is complete but has no text: with size 100 and offset 98,
    // idComplete is true and text stays empty.
    if (uint64_t{record.offset} + 2 < size) {
      const char* begin = reinterpret_cast<const char*>(bytes.data()) + record.offset + 2;
      const size_t available = size - record.offset - 2;
      const void* nul = std::memchr(begin, 0, available);
      // The view points into bytes, so a visitor that keeps the text beyond this function must
      // copy it.
      record.text = std::string_view(begin, nul ? static_cast<const char*>(nul) - begin : available);
    }
    if (!visit(record)) break;
  }
  return true;
}

}  // namespace tavrin
