// The Access reader: stored values decoded exactly (currency, numeric, dates
// far from today, texts), every cell of the sample databases compared with
// mdb-export, and damaged files refused with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "odbc-driver/formats/mdb/MdbDatabase.h"
#include "odbc-driver/formats/mdb/MdbValues.h"
#include "tests/formats/MdbEditTable.h"
#include "tests/formats/MdbGrowTable.h"
#include "tests/formats/ReferenceReader.h"

namespace tavrin {
namespace {

// Checks the Access reader at three levels. The value tests feed stored bytes and numbers straight
// to the decoding functions and compare the resulting texts. The fixture tests open whole
// databases and compare them with the output of the mdbtools programs, which ParseCsv splits and
// CompareWithMdbExport matches cell by cell; some of these databases are first enlarged or have
// columns dropped or added. The last test damages a good file in several ways and requires a
// message, or at least a normal return.
TEST(MdbValues, CurrencyAndNumericAreExactDecimalTexts) {
  EXPECT_EQ(AccessCurrencyText(35000), "3.5000");
  EXPECT_EQ(AccessCurrencyText(-1), "-0.0001");
  EXPECT_EQ(AccessCurrencyText(0), "0.0000");
  EXPECT_EQ(AccessCurrencyText(INT64_MIN), "-922337203685477.5808");
  EXPECT_EQ(AccessCurrencyText(INT64_MAX), "922337203685477.5807");

  struct Case {
    // 0x80 marks a negative value and 0x00 a positive one.
    unsigned sign;
    std::uint32_t words[4];  // most significant first
    int scale;
    const char* text;
  };
  // The scale places the decimal point, padding with zeros on the left: 5 at scale 3 is 0.005. A
  // zero with the sign set still prints without a minus.
  const Case cases[] = {
      {0x00, {0, 0, 0, 12345}, 2, "123.45"},
      {0x80, {0, 0, 0, 5}, 3, "-0.005"},
      {0x00, {0, 0, 0, 7}, 0, "7"},
      {0x80, {0, 0, 0, 0}, 2, "0.00"},
      // 2^96 + 1: every word takes part.
      {0x00, {1, 0, 0, 1}, 4, "7922816251426433759354395.0337"},
  };
  for (const auto& c : cases) {
    unsigned char bytes[17] = {static_cast<unsigned char>(c.sign)};
    // Builds the stored form: the sign byte, then four words, most significant first, each with
    // its lowest byte first. 12345 is 0x3039 in the last word, so bytes[13] is 0x39 and bytes[14]
    // is 0x30.
    for (int w = 0; w < 4; ++w)
      for (int b = 0; b < 4; ++b) bytes[1 + 4 * w + b] = static_cast<unsigned char>(c.words[w] >> (8 * b));
    EXPECT_EQ(AccessNumericText(bytes, c.scale), c.text);
  }
}

TEST(MdbValues, DatesAreRightBefore1900AndUpTo9999) {
  struct Case {
    double stored;
    const char* text;
  };
  // The whole part counts days from 1899-12-30, and the fraction is a time of day that runs
  // forward even when the number is negative. So -1.25 is one day back at 06:00, and -0.5 means
  // the same as 0.5. In the last case the missing 0.0000001 day is about 8.6 milliseconds, which
  // gives 59.991 seconds.
  const Case cases[] = {
      {0, "1899-12-30 00:00:00"},          {1.5, "1899-12-31 12:00:00"},
      {-1.25, "1899-12-29 06:00:00"},      {-36522, "1800-01-01 00:00:00"},
      {-657434, "0100-01-01 00:00:00"},    {36526.75, "2000-01-01 18:00:00"},
      {2958465.5, "9999-12-31 12:00:00"},  {29221.0000115741, "1980-01-01 00:00:01"},
      {-0.5, "1899-12-30 12:00:00"},       {2958465.9999999, "9999-12-31 23:59:59.991"},
  };
  for (const auto& c : cases) {
    FileDateTime dt;
    ASSERT_TRUE(AccessDateTime(c.stored, dt)) << c.stored;
    EXPECT_EQ(FormatFileDateTime(dt, FileSqlType::Timestamp), c.text) << c.stored;
  }
  FileDateTime dt;
  // 2958465 is 9999-12-31, so this is the first day past the range. NaN must be refused as well.
  EXPECT_FALSE(AccessDateTime(2958466, dt));
  EXPECT_FALSE(AccessDateTime(NAN, dt));
}

TEST(MdbValues, TextsAndIdsBecomeUtf8) {
  // The length is passed because the literal holds 0 bytes, which would otherwise end the string.
  // Each character is two bytes, low byte first: AC 20 is U+20AC.
  EXPECT_EQ(Jet4TextToUtf8(std::string("a\0\xE9\0\xAC\x20", 6)), "aé€");
  // Compressed: one byte a character, a 0 byte switches to two bytes and back.
  EXPECT_EQ(Jet4TextToUtf8(std::string("\xFF\xFE" "ab\0\xAC\x20\0c", 9)), "ab€c");
  // D83D and DE00 together are U+1F600, which must come out as one four-byte sequence, not as two
  // separate characters.
  EXPECT_EQ(Jet4TextToUtf8(std::string("\x3D\xD8\x00\xDE", 4)), "\xF0\x9F\x98\x80");  // a surrogate pair
  EXPECT_EQ(Jet3TextToUtf8("caf\xE9", 1252), "café");
  EXPECT_EQ(Jet3TextToUtf8("\xB1\xE0\xC2\xEB", 936), "编码");
  // A character cut off by the end becomes U+FFFD and leaves nothing over for the next text.
  EXPECT_EQ(Jet3TextToUtf8("a\xB1", 936), "a\xEF\xBF\xBD");
  EXPECT_EQ(Jet3TextToUtf8("\xB1\xE0\xC2\xEB", 936), "编码");
  EXPECT_EQ(Jet3TextToUtf8("\x82\xA0", 932), "あ");
  // The first three groups are stored low byte first and the last eight bytes in reading order, so
  // 78 56 34 12 prints as 12345678 while 01 23 stays 0123.
  const unsigned char guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(AccessGuidText(guid), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
}

// One CSV record of mdb-export: fields, and whether each was quoted (an
// unquoted empty field is NULL, a quoted one an empty text).
struct CsvField {
  std::string text;
  bool quoted = false;
};

std::vector<std::vector<CsvField>> ParseCsv(const std::string& data) {
  std::vector<std::vector<CsvField>> rows;
  // A record always has at least one field, so row.back() is valid from the first character on.
  std::vector<CsvField> row(1);
  bool inQuotes = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (inQuotes) {
      // Two quotes inside a quoted field stand for one; the second is skipped. Commas and line
      // ends inside quotes also stay in the field, because this branch is tried first.
      if (c == '"' && i + 1 < data.size() && data[i + 1] == '"') row.back().text += '"', ++i;
      else if (c == '"') inQuotes = false;
      else row.back().text += c;
    } else if (c == '"') {
      inQuotes = true;
      row.back().quoted = true;
    } else if (c == ',') {
      row.emplace_back();
    } else if (c == '\n') {
      rows.push_back(std::move(row));
      // The moved-from row is given one fresh field before the next record starts.
      row.assign(1, CsvField{});
    } else {
      row.back().text += c;
    }
  }
  // Keeps a last record that has no line end. After a final line end only a single empty field is
  // left, and that is not a record.
  if (row.size() > 1 || !row[0].text.empty()) rows.push_back(std::move(row));
  return rows;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Taking each byte as unsigned keeps the index within 0 to 15; a signed char from 0x80 up would
  // give a negative one.
  for (unsigned char b : bytes) out += digits[b >> 4], out += digits[b & 15];
  return out;
}

class MdbFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = test::FixtureFiles("mdb", ".mdb");
    // A skip in SetUp also keeps the test body from running, so the tests can rely on files_ not
    // being empty.
    if (files_.empty()) GTEST_SKIP() << "No sample databases: $TAVRIN_FIXTURES/mdb is absent";
  }
  std::vector<std::filesystem::path> files_;
};

TEST_F(MdbFixtures, TablesAreTheUserTablesMdbToolsLists) {
  for (const auto& file : files_) {
    SCOPED_TRACE(file.string());
    bool ok;
    // The -1 option prints one name per line. The whole text is compared, so the order of the
    // tables counts too.
    std::string listed = test::RunReader("mdb-tables -1 " + test::ShellQuote(file.string()), ok);
    ASSERT_TRUE(ok);
    MdbOpenResult db = CMdbDatabase::Open(file.string());
    ASSERT_TRUE(db.database) << db.error;
    std::string ours;
    for (const auto& t : db.database->GetTables()) {
      EXPECT_EQ(t.kind, FileTableKind::Table);
      ours += t.name + "\n";
    }
    EXPECT_EQ(ours, listed);
  }
}

// Every cell of one table against mdb-export; returns the number of cells.
std::size_t CompareWithMdbExport(const CMdbDatabase& database, const std::filesystem::path& file,
                                 const std::string& name) {
  std::size_t cells = 0;
  MdbTableResult table = database.ReadTable(name);
  EXPECT_EQ(table.error, "");
  bool ok;
  // Binary values are asked for as hex and dates in the layout of FormatFileDateTime, so that both
  // can be compared as text.
  std::string csv = test::RunReader("mdb-export -b hex -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' " +
                                        test::ShellQuote(file.string()) + " " + test::ShellQuote(name),
                                    ok);
  EXPECT_TRUE(ok);
  auto rows = ParseCsv(csv);
  if (rows.empty()) {
    ADD_FAILURE() << "mdb-export printed nothing";
    return 0;
  }
  const FileTable& t = table.table;
  EXPECT_EQ(rows[0].size(), t.columns.size());
  // EXPECT records the mismatch but goes on, so this return is what keeps the loops below from
  // indexing past the shorter side.
  if (rows[0].size() != t.columns.size()) return 0;
  for (std::size_t c = 0; c < t.columns.size(); ++c) EXPECT_EQ(t.columns[c].name, rows[0][c].text);
  // The first CSV record holds the column names, hence one less.
  EXPECT_EQ(t.rows.size(), rows.size() - 1);
  if (t.rows.size() != rows.size() - 1) return 0;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    if (rows[r + 1].size() != t.columns.size()) {
      ADD_FAILURE() << "row " << r << " has " << rows[r + 1].size() << " fields";
      continue;
    }
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      const CsvField& want = rows[r + 1][c];
      const FileCell& got = t.rows[r][c];
      const FileColumn& col = t.columns[c];
      ++cells;
      // Only an empty field without quotes is NULL; a quoted empty one goes on to the text
      // comparison.
      if (want.text.empty() && !want.quoted) {
        EXPECT_EQ(got.kind, FileCell::Kind::Null) << "row " << r << " column " << col.name;
        continue;
      }
      std::string where = "row " + std::to_string(r) + " column " + col.name + " " + DeclaredType(col);
      switch (got.kind) {
        case FileCell::Kind::Null:
          ADD_FAILURE() << where << ": NULL where mdb-export has '" << want.text << "'";
          break;
        case FileCell::Kind::Bool:
        case FileCell::Kind::Integer:
          EXPECT_EQ(std::to_string(got.integer), want.text) << where;
          break;
        case FileCell::Kind::Number: {
          double expected = std::strtod(want.text.c_str(), nullptr);
          // A Real column has only about seven significant digits, so it gets the wider tolerance:
          // for 2000 that is 0.002, against 2e-9 for other numbers.
          double tolerance = (col.type == FileSqlType::Real ? 1e-6 : 1e-12) * std::max(1.0, std::fabs(expected));
          EXPECT_NEAR(got.number, expected, tolerance) << where << ": " << want.text;
          break;
        }
        case FileCell::Kind::DateTime:
          // mdbtools prints years before 1900 and the year 9999 wrongly; those are checked above.
          if (got.dateTime.year < 1900 || got.dateTime.year == 9999) break;
          // The first 19 characters reach up to the seconds; a fraction is cut off, because the
          // format given to mdb-export has none.
          EXPECT_EQ(FormatFileDateTime(got.dateTime, FileSqlType::Timestamp).substr(0, 19), want.text) << where;
          break;
        case FileCell::Kind::Binary:
          EXPECT_EQ(Hex(got.text), want.text) << where;
          break;
        default:
          if (col.type == FileSqlType::Guid) {
            // The letter case of the hex digits in an id may differ between the two outputs.
            EXPECT_EQ(strcasecmp(got.text.c_str(), want.text.c_str()), 0) << where << ": " << got.text << " / " << want.text;
          } else {
            EXPECT_EQ(got.text, want.text) << where;
          }
          break;
      }
    }
  }
  return cells;
}

TEST_F(MdbFixtures, EveryCellMatchesMdbExport) {
  std::size_t cells = 0;
  for (const auto& file : files_) {
    MdbOpenResult db = CMdbDatabase::Open(file.string());
    ASSERT_TRUE(db.database) << db.error;
    for (const auto& entry : db.database->GetTables()) {
      SCOPED_TRACE(file.string() + " " + entry.name);
      cells += CompareWithMdbExport(*db.database, file, entry.name);
    }
  }
  // Guards against a pass in which hardly anything was compared.
  EXPECT_GT(cells, 100u);
}

// A table over a few hundred data pages, made from a sample table's own rows.
TEST_F(MdbFixtures, ALargeTableMatchesMdbExport) {
  std::filesystem::path source;
  for (const auto& f : files_)
    if (f.filename() == "testV2000.mdb") source = f;
  if (source.empty()) GTEST_SKIP() << "testV2000.mdb is absent";
  std::string error;
  ASSERT_TRUE(test::GrowAccessTable(source.string(), "large.mdb", "Table1", 20000, error)) << error;
  MdbOpenResult db = CMdbDatabase::Open("large.mdb");
  ASSERT_TRUE(db.database) << db.error;
  // All 20000 rows of 9 columns must be counted. A wrong row or column count returns 0, and a row
  // with a wrong field count adds nothing.
  EXPECT_EQ(CompareWithMdbExport(*db.database, "large.mdb", "Table1"), 20000u * 9);
}

// Tables whose columns changed after their rows were stored: the rows hold
// more columns than the definition (a deleted one), or fewer (one added
// later). Each is read like mdb-export reads it, the remaining columns with
// the values they had, an added column NULL in the older rows.
TEST_F(MdbFixtures, TablesWhoseColumnsChangedAreRead) {
  for (const char* name : {"testV1997.mdb", "testV2000.mdb"}) {
    std::filesystem::path source;
    for (const auto& f : files_)
      if (f.filename() == name) source = f;
    if (source.empty()) continue;
    SCOPED_TRACE(name);
    MdbOpenResult original = CMdbDatabase::Open(source.string());
    ASSERT_TRUE(original.database) << original.error;
    const FileTable before = original.database->ReadTable("Table1").table;
    // The column positions used below, from 0 to 8, depend on this count.
    ASSERT_EQ(before.columns.size(), 9u);

    // A variable column (the first) and a fixed one (the fifth) deleted.
    std::string error;
    ASSERT_TRUE(test::DropAccessColumn(source.string(), "dropped1.mdb", "Table1", "A", error)) << error;
    // Works on the output of the first deletion, so the final file lacks both columns.
    ASSERT_TRUE(test::DropAccessColumn("dropped1.mdb", "dropped.mdb", "Table1", "E", error)) << error;
    MdbOpenResult dropped = CMdbDatabase::Open("dropped.mdb");
    ASSERT_TRUE(dropped.database) << dropped.error;
    MdbTableResult after = dropped.database->ReadTable("Table1");
    ASSERT_EQ(after.error, "");
    // Positions in the original table that remain once 0 (A) and 4 (E) are gone. Position 3 in the
    // new table is therefore position 5 in the old one, which is where a reader that confuses
    // place and column number would go wrong.
    std::vector<std::size_t> kept = {1, 2, 3, 5, 6, 7, 8};
    ASSERT_EQ(after.table.columns.size(), kept.size());
    ASSERT_EQ(after.table.rows.size(), before.rows.size());
    for (std::size_t c = 0; c < kept.size(); ++c) {
      EXPECT_EQ(after.table.columns[c].name, before.columns[kept[c]].name);
      for (std::size_t r = 0; r < before.rows.size(); ++r) {
        const FileCell& want = before.rows[r][kept[c]];
        const FileCell& got = after.table.rows[r][c];
        EXPECT_EQ(got.kind, want.kind) << "row " << r << " column " << before.columns[kept[c]].name;
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.integer, want.integer);
      }
    }
    // The return value is not needed, since mismatches are recorded inside the function.
    CompareWithMdbExport(*dropped.database, "dropped.mdb", "Table1");

    // Columns added after the rows were stored: a fixed and a variable one.
    ASSERT_TRUE(test::AddAccessColumn(source.string(), "added1.mdb", "Table1", "J", false, 31, error)) << error;
    // For a text column the offset argument is ignored: AddAccessColumn gives it the next variable
    // slot instead.
    ASSERT_TRUE(test::AddAccessColumn("added1.mdb", "added.mdb", "Table1", "K", true, 0, error)) << error;
    MdbOpenResult added = CMdbDatabase::Open("added.mdb");
    ASSERT_TRUE(added.database) << added.error;
    MdbTableResult grown = added.database->ReadTable("Table1");
    ASSERT_EQ(grown.error, "");
    ASSERT_EQ(grown.table.columns.size(), 11u);
    // AddAccessColumn puts new descriptors behind the existing ones, so J is at 9 and K at 10.
    EXPECT_EQ(grown.table.columns[9].type, FileSqlType::Integer);
    EXPECT_EQ(grown.table.columns[10].type, FileSqlType::Varchar);
    ASSERT_EQ(grown.table.rows.size(), before.rows.size());
    for (std::size_t r = 0; r < before.rows.size(); ++r) {
      // Only the kinds are compared here; the values are covered by the mdb-export comparison
      // below.
      for (std::size_t c = 0; c < 9; ++c) EXPECT_EQ(grown.table.rows[r][c].kind, before.rows[r][c].kind);
      EXPECT_EQ(grown.table.rows[r][9].kind, FileCell::Kind::Null);
      EXPECT_EQ(grown.table.rows[r][10].kind, FileCell::Kind::Null);
    }
    CompareWithMdbExport(*added.database, "added.mdb", "Table1");
  }
}

// Writes `bytes` to a file of the test's own folder and opens it.
MdbOpenResult OpenBytes(const std::string& bytes, const std::string& name) {
  // The temporary stream is closed at the end of this statement, so all bytes are written before
  // the file is opened again.
  std::ofstream(name, std::ios::binary) << bytes;
  return CMdbDatabase::Open(name);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // An unreadable file gives an empty string, which the caller treats like an absent sample.
  return s.str();
}

TEST_F(MdbFixtures, DamagedFilesGiveAMessageAndNeverCrash) {
  std::string good;
  for (const auto& f : files_)
    if (f.filename() == "testV1997.mdb") good = ReadFile(f);
  if (good.empty()) GTEST_SKIP() << "testV1997.mdb is absent";

  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string version = good;
  // Changes only the version byte, so the file still starts like an Access database and must be
  // refused for its version.
  version[0x14] = 9;
  // The third case leaves a partial page at the end, the fourth only whole pages but too few of
  // them. Both must give the same message.
  const Case cases[] = {
      {"text", "Name,Price\n", "not an Access database"},
      {"unknown version", version, "unknown version"},
      {"cut inside a page", good.substr(0, good.size() - 100), "damaged or truncated"},
      {"first pages only", good.substr(0, 2048 * 3), "damaged or truncated"},
  };
  for (const auto& c : cases) {
    MdbOpenResult r = OpenBytes(c.bytes, "case.mdb");
    EXPECT_FALSE(r.database) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
  }
  MdbOpenResult missing = CMdbDatabase::Open("no-such-file.mdb");
  // The message has to name the file that could not be opened.
  EXPECT_NE(missing.error.find("no-such-file.mdb"), std::string::npos) << missing.error;

  // Cut at page boundaries: either refused or read, never a crash.
  for (std::size_t pages = 4; pages * 2048 < good.size(); pages += 5) {
    MdbOpenResult r = OpenBytes(good.substr(0, pages * 2048), "cut.mdb");
    if (!r.database) {
      EXPECT_FALSE(r.error.empty());
      continue;
    }
    // What is read does not matter here, only that each call returns; a shortened file may still
    // hold complete tables.
    for (const auto& t : r.database->GetTables()) (void)r.database->ReadTable(t.name);
  }
  // Bytes overwritten page by page (table definitions, data, catalog alike).
  std::mt19937 random(7);
  // Page 0, which holds the file header and version, is left alone so that the damage reaches the
  // code behind those first checks.
  for (std::size_t page = 1; page * 2048 < good.size(); ++page) {
    // A fresh copy for each page, so the damage stays within one page and does not add up.
    std::string bad = good;
    for (int k = 0; k < 16; ++k) bad[page * 2048 + random() % 2048] = static_cast<char>(random());
    MdbOpenResult r = OpenBytes(bad, "corrupt.mdb");
    if (r.database)
      for (const auto& t : r.database->GetTables()) (void)r.database->ReadTable(t.name);
  }
}

}  // namespace
}  // namespace tavrin
