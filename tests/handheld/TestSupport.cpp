/*
 * Builds record bytes from values in memory and checks written files against a second reader.
 * CMemoryTableReader::BuildRecord lays out the offset slots and has AppendValue write each value
 * behind them, so a database can be generated without a real source. ExpectIndependentReaderAgrees
 * runs a Perl script on the finished file and compares its answers with those of CPdbFile. The
 * small byte helpers serve to put file contents together by hand.
 */
#include "tests/handheld/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "container/ByteOrder.h"
#include "container/PdbFile.h"
#include "platform/CodePage.h"

namespace tavrin::test {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendValue(std::vector<uint8_t>& out, int16_t valueClass, const Value& value, bool keepLongTexts) {
  const bool isNull = std::holds_alternative<std::monostate>(value);
  // std::get throws if the cell holds another type, so integer columns, the flag included, need
  // int64_t cells.
  auto integer = [&]() -> int64_t { return isNull ? 0 : std::get<int64_t>(value); };
  switch (valueClass) {
    case 1:
    case 2: {
      std::string text;
      if (!isNull) {
        // The text is converted and its tabs are widened before the cut, so the limit of 32765
        // counts stored bytes. A tab near the end can be cut within its five spaces.
        for (char c : Utf8ToCp1252(std::get<std::string>(value))) {
          if (c == '\r') continue;
          if (c == '\t') {
            text += "     ";
          } else {
            text.push_back(c);
          }
        }
      }
      if (!keepLongTexts && text.size() > 32765) text.resize(32765);
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
      break;
    }
    case 8: {
      uint8_t bytes[8];
      SwapDoubleBE(bytes, isNull ? 0.0 : std::get<double>(value));
      out.insert(out.end(), bytes, bytes + 8);
      break;
    }
    case 7: {
      const float single = isNull ? 0.0f : static_cast<float>(std::get<double>(value));
      uint32_t bits;
      std::memcpy(&bits, &single, 4);
      Put32(out, bits);
      break;
    }
    // The cast keeps the low 32 bits, which serves signed and unsigned alike: -2 gives FF FF FF FE
    // and 4294967295 gives FF FF FF FF.
    case 4:
    case -18: Put32(out, static_cast<uint32_t>(integer())); break;
    case 5:
    case -17: Put16(out, static_cast<uint16_t>(integer())); break;
    case -26:
    case -7:
    case -6: out.push_back(static_cast<uint8_t>(integer())); break;
    case 93: {
      // Starting from zeros makes NULL come out as 16 zero bytes.
      TimestampValue t{};
      if (!isNull) t = std::get<TimestampValue>(value);
      Put16(out, static_cast<uint16_t>(t.year));
      Put16(out, static_cast<uint16_t>(t.month));
      Put16(out, static_cast<uint16_t>(t.day));
      Put16(out, static_cast<uint16_t>(t.hour));
      Put16(out, static_cast<uint16_t>(t.minute));
      out.push_back(static_cast<uint8_t>(t.second));  // seconds little-endian
      out.push_back(static_cast<uint8_t>(t.second >> 8));
      Put32(out, t.fraction);
      break;
    }
    case 10: {
      TimeValue t{};
      if (!isNull) t = std::get<TimeValue>(value);
      out.push_back(static_cast<uint8_t>(t.hour));
      out.push_back(static_cast<uint8_t>(t.minute));
      break;
    }
    case 9: {
      if (isNull) {
        Put16(out, 0);
      } else {
        const DateValue d = std::get<DateValue>(value);
        const uint16_t stored = PackDate(d.year, d.month, d.day);
        // The packed date is copied as it lies in memory. Put16 would swap its two bytes on a
        // little-endian machine.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&stored);
        out.insert(out.end(), bytes, bytes + 2);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

uint32_t CMemoryTableReader::BuildRecord(int32_t row, std::vector<uint8_t>& record) {
  record.clear();
  // A refused row leaves the record empty and gives 0. An empty row list is refused too, because
  // SetRowCount can announce rows when none are stored.
  if (row < 0 || row >= GetRowCount() || (failFromRow && row >= *failFromRow) || rows_.empty()) return 0;
  // With two stored rows and a row count of 1000, row 999 takes the values of row 1.
  const auto& values = rows_[std::min<size_t>(static_cast<size_t>(row), rows_.size() - 1)];
  size_t supported = 0;
  for (const Column& column : columns_) supported += column.valueClass != 0 ? 1 : 0;
  // The slots are reserved before the first value, as offsets count from the start of the record:
  // with two supported columns the first value begins at 4.
  record.assign(2 * supported, 0);
  size_t slot = 0;
  for (size_t j = 0; j < columns_.size(); ++j) {
    // An unsupported column gets neither slot nor value, but its cell still has to be in the row,
    // as cells are found by column number.
    if (columns_[j].valueClass == 0) continue;
    PutUInt16BE(record.data() + 2 * slot, static_cast<uint16_t>(record.size()));
    AppendValue(record, columns_[j].valueClass, values[j], keepLongTexts);
    ++slot;
  }
  return static_cast<uint32_t>(record.size());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char hex[4];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X ", b);
    text += hex;
  }
  return text;
}

std::string FreshFolder(const std::string& name) {
  const std::string folder = std::filesystem::current_path() / name;
  // Leftovers of an earlier run are removed, so a second call with the same name also deletes what
  // the first one made.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void ExpectIndependentReaderAgrees(const std::string& path) {
  const char* source = std::getenv("TAVRIN_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "TAVRIN_SOURCE_DIR is not set";
  const std::string command =
      "perl '" + std::string(source) + "/tests/handheld/palm_pdb_check.pl' '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // The output is read to its end before the script's exit status is asked for. A failed ASSERT
  // leaves this function, not the calling test.
  ASSERT_EQ(pclose(pipe), 0) << "Palm::PDB could not read " << path;

  std::istringstream lines(output);
  std::string key;
  std::string name, type, creator;
  size_t records = 0;
  size_t appInfoLength = 0;
  std::vector<size_t> lengths;
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    key = line.substr(0, tab);
    const std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (key == "name") name = value;
    if (key == "type") type = value;
    if (key == "creator") creator = value;
    if (key == "records") records = std::stoul(value);
    if (key == "appinfo") appInfoLength = std::stoul(value);
    if (key == "record") lengths.push_back(std::stoul(value));
  }

  CPdbFile file;
  PdbOpenOptions options;
  options.loadFieldTable = false;
  ASSERT_TRUE(file.Open(path, options));
  EXPECT_EQ(name, file.GetDatabaseName());
  EXPECT_EQ(type, std::string(reinterpret_cast<const char*>(file.Header()) + 60, 4));
  EXPECT_EQ(creator, std::string(reinterpret_cast<const char*>(file.Header()) + 64, 4));
  ASSERT_EQ(records, file.GetRecordCount());
  // Both counts are settled before the loop, which reads lengths by record number.
  ASSERT_EQ(lengths.size(), records);
  // Each part has to begin where the one before it ends: an app info block at 86 with 37 bytes
  // puts record 0 at 123, and a record of 12 bytes then ends the file at 135.
  uint64_t offset = file.GetAppInfoOffset() + appInfoLength;
  for (size_t i = 0; i < records; ++i) {
    EXPECT_EQ(offset, file.GetRecordOffset(static_cast<uint16_t>(i))) << "record " << i;
    offset += lengths[i];
  }
  EXPECT_EQ(offset, file.GetLength());
}

}  // namespace tavrin::test
