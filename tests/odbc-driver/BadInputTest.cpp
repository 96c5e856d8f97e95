// Damaged and hostile dBase files give a clear diagnostic naming the file.
#include <gtest/gtest.h>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

// The intact table that the damaged cases start from: each record takes 1 + 8 + 10 = 19 bytes, and
// both NOTE fields point at memo block 1.
std::string Good() { return MakeDbf({{"NAME", 'C', 8}, {"NOTE", 'M', 10}}, {{"a", "         1"}, {"b", "         1"}}, 0x83); }

// Overwrites bytes in place, so the file keeps its size as long as the patch ends within it. A
// patch containing zero bytes must carry an explicit length, or it would end at the first zero.
std::string With(std::string bytes, std::size_t at, std::string_view patch) {
  bytes.replace(at, patch.size(), patch);
  return bytes;
}

TEST(DbaseBadInput, DamagedFilesAreReportedNotRead) {
  const std::string good = Good();
  struct Case {
    const char* what;
    std::string dbf;
    std::string dbt;
    const char* words;
  };
  // Header numbers are little-endian: 10 27 00 00 at offset 4 announces 10000 records, FF 7F at 8
  // gives a header of 32767 bytes, and 05 00 at 10 leaves 5 bytes for a 19-byte record. Offset 32
  // + 11 is the type byte of the first field descriptor. A 512-byte memo file ends where block 1
  // would begin.
  const Case cases[] = {
      {"cut in the middle of a record", good.substr(0, good.size() - 6), MakeDbt({"m"}), "truncated"},
      {"more records announced than present", With(good, 4, std::string("\x10\x27\x00\x00", 4)), MakeDbt({"m"}), "truncated"},
      {"header length beyond the file", With(good, 8, std::string("\xFF\x7F", 2)), MakeDbt({"m"}), "header length"},
      {"record length zero", With(good, 10, std::string("\x00\x00", 2)), MakeDbt({"m"}), "record length"},
      {"fields longer than the record", With(good, 10, std::string("\x05\x00", 2)), MakeDbt({"m"}), "do not fit"},
      {"unknown version byte", With(good, 0, "\x77"), MakeDbt({"m"}), "not a dBase table"},
      {"too short", good.substr(0, 20), "", "too short"},
      {"memo block outside the memo file", good, std::string(512, '\0'), "outside the memo file"},
      {"unknown field type", With(good, 32 + 11, "?"), MakeDbt({"m"}), "unknown type"},
  };
  for (const Case& c : cases) {
    auto folder = FreshFolder("bad");
    WriteFile(folder / "bad.dbf", c.dbf);
    // An empty dbt means that no memo file is written at all.
    if (!c.dbt.empty()) WriteFile(folder / "bad.dbt", c.dbt);
    // An intact neighbour, queried after the failure over the same connection.
    WriteFile(folder / "fine.dbf", MakeDbf({{"X", 'N', 2}}, {{" 1"}}));
    Connection conn;
    ASSERT_TRUE(SQL_SUCCEEDED(conn.Open(kDbaseDriver, folder.string())));
    Statement s(conn);
    EXPECT_EQ(s.Exec("SELECT * FROM bad"), SQL_ERROR) << c.what;
    Diag d = s.LastDiag();
    EXPECT_NE(d.message.find("bad.dbf"), std::string::npos) << c.what << ": " << d.message;
    EXPECT_NE(d.message.find(c.words), std::string::npos) << c.what << ": " << d.message;
    // The connection stays usable.
    EXPECT_EQ(Query(conn, "SELECT X FROM fine")[0][0].value_or(""), "1") << c.what;
  }
}

// Unlike structural damage, a bad value costs only its own field: the query succeeds and both rows
// arrive.
TEST(DbaseBadInput, UnreadableNumbersAndDatesAreNull) {
  auto folder = FreshFolder("lenient");
  // Month 13 with day 99 is no date, and asterisks are what dBase stores when a number overflows
  // its field.
  WriteFile(folder / "odd.dbf", MakeDbf({{"N", 'N', 6, 2}, {"D", 'D', 8}}, {{"  1.x0", "20041399"}, {"******", "00000000"}}));
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  auto rows = Query(c, "SELECT N, D FROM odd");
  // Without this check an empty result would pass, as the loop would test nothing.
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_FALSE(row[0].has_value());
    EXPECT_FALSE(row[1].has_value());
  }
}

}  // namespace
}  // namespace tavrin::test
