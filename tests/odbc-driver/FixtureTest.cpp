// Public sample files read through the driver and compared value by value
// with independent readers: dbfread for dBase, Python's csv module for text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using Value = std::optional<std::string>;
using Table = std::vector<std::vector<Value>>;

// The whole text must be a number: "12.50" is, "12 m" is not, because strtod stops before its end.
// Empty text is refused first, since there strtod's stopping point is also the end and it would
// pass as 0.
bool AsNumber(const std::string& s, double& d) {
  if (s.empty()) return false;
  char* end = nullptr;
  d = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

// Equal as texts, as numbers, or as date-times written with 'T' or a space.
bool SameValue(const Value& ours, const Value& reference) {
  // A null equals just another null, so an empty string from the driver does not match a null in
  // the reference.
  if (!ours || !reference) return ours.has_value() == reference.has_value();
  if (*ours == *reference) return true;
  double a, b;
  // The tolerance is relative, with a floor of 1e-9: around 20000 a difference of 0.00002 still
  // passes. This makes "6.000" equal to "6".
  if (AsNumber(*ours, a) && AsNumber(*reference, b)) return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
  std::string r = *reference;
  // Index 10 is where the 'T' stands in 2001-02-03T04:05:06, which is 19 characters long. If the
  // reference stops at the seconds and the driver's text goes on, the first 19 characters decide.
  if (r.size() >= 19 && r[10] == 'T') r[10] = ' ';
  if (r.size() == 19 && ours->size() > 19 && ours->compare(0, 19, r) == 0) return true;
  return *ours == r;
}

// The extensions must be given in lower case and with their dot, as the file's own is lowered
// before comparing. Directory order is unspecified, so the result is sorted to keep runs alike.
std::vector<fs::path> FilesWithExtension(const fs::path& root, const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& e : extensions)
      if (ext == e) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(PublicFixtures, DbaseValuesMatchDbfread) {
  fs::path root = FixturesFolder("dbf");
  if (root.empty()) GTEST_SKIP() << "no public dBase fixtures (TAVRIN_FIXTURES/dbf is absent)";
  int status = 0;
  // Absent fixtures skip the test, but with fixtures present a missing reader fails it, so the
  // comparison cannot drop out unnoticed.
  RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", &status);
  ASSERT_EQ(status, 0) << "the reference reader python3-dbfread is not installed";
  int compared = 0;
  for (const fs::path& file : FilesWithExtension(root, {".dbf"})) {
    SCOPED_TRACE(file.string());
    Table reference;
    std::string refError;
    bool referenceRead = ReadReference("dbf_reference.py", file, reference, refError);
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, file.parent_path().string()))) << c.LastDiag().message;
    Statement s(c);
    SQLRETURN rc = s.Exec("SELECT * FROM \"" + file.stem().string() + "\"");
    if (!SQL_SUCCEEDED(rc)) {
      // Refusing a file is only right where the reference cannot read it either,
      // and the refusal must say why.
      EXPECT_FALSE(referenceRead && reference.size() > 0 && !reference[0].empty() && reference[0][0].has_value())
          << "the driver refused a file dbfread reads: " << s.LastDiag().message;
      EXPECT_FALSE(s.LastDiag().message.empty());
      continue;
    }
    // The driver read the file and the reference did not, or it gave no header row, so there is
    // nothing to compare with.
    if (!referenceRead || reference.empty()) continue;
    std::vector<std::string> ours = s.ColumnNames();
    Table rows = s.FetchAll();
    // ReadReference turns an empty header line into one null field, and that is how a table
    // without fields looks here.
    if (reference[0].size() == 1 && !reference[0][0]) {
      // A table without fields: only its records count (SQL needs a column to show them).
      EXPECT_EQ(rows.size(), reference.size() - 1);
      ++compared;
      continue;
    }
    // Match columns in order; dbfread also lists the hidden _NullFlags, and
    // the driver makes a repeated name unique with a suffix.
    std::vector<int> refIndex;
    // Walks the reference header once. With A, _NullFlags, B there and A, B from the driver,
    // refIndex becomes 0, 2. Names are compared as prefixes, which lets an added suffix through.
    std::size_t next = 0;
    for (const auto& name : ours) {
      while (next < reference[0].size() && reference[0][next].value_or("") == "_NullFlags") ++next;
      int found = next < reference[0].size() ? static_cast<int>(next++) : -1;
      EXPECT_GE(found, 0) << "column " << name << " unknown to dbfread";
      if (found >= 0) {
        EXPECT_EQ(name.rfind(reference[0][static_cast<std::size_t>(found)].value_or(""), 0), 0u) << name;
      }
      refIndex.push_back(found);
    }
    // Row 0 of the reference holds the column names, hence the minus 1 here and the r + 1 below.
    ASSERT_EQ(rows.size(), reference.size() - 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c2 = 0; c2 < ours.size(); ++c2) {
        if (refIndex[c2] < 0) continue;
        const Value& expected = reference[r + 1][static_cast<std::size_t>(refIndex[c2])];
        EXPECT_TRUE(SameValue(rows[r][c2], expected))
            << "row " << r + 1 << " column " << ours[c2] << ": driver '" << rows[r][c2].value_or("<null>") << "', dbfread '"
            << expected.value_or("<null>") << "'";
      }
    ++compared;
  }
  // Files that were refused or had no reference do not count. Without this check a run that
  // compared nothing would pass.
  EXPECT_GT(compared, 5);
}

TEST(PublicFixtures, CsvValuesMatchPythonCsv) {
  fs::path root = FixturesFolder("csv");
  if (root.empty()) GTEST_SKIP() << "no public CSV fixtures (TAVRIN_FIXTURES/csv is absent)";
  int compared = 0;
  for (const fs::path& file : FilesWithExtension(root, {".csv"})) {
    SCOPED_TRACE(file.string());
    Table reference;
    std::string refError;
    bool referenceRead = ReadReference("csv_reference.py", file, reference, refError);
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, file.parent_path().string()))) << c.LastDiag().message;
    Statement s(c);
    // A text table is named by its full file name, extension included, where the dBase test uses
    // the stem.
    SQLRETURN rc = s.Exec("SELECT * FROM \"" + file.filename().string() + "\"");
    if (!referenceRead || reference.empty()) {
      // UTF-16 files and empty files: a clear refusal.
      EXPECT_FALSE(SQL_SUCCEEDED(rc)) << "accepted a file the reference cannot read";
      EXPECT_FALSE(s.LastDiag().message.empty());
      continue;
    }
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << s.LastDiag().message;
    Table rows = s.FetchAll();
    ASSERT_EQ(rows.size(), reference.size() - 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t col = 0; col < rows[r].size(); ++col) {
        // A row may be shorter than the header. With three columns and a row of two fields, the
        // driver must give null for the third.
        Value expected = col < reference[r + 1].size() ? reference[r + 1][col] : std::nullopt;
        EXPECT_TRUE(SameValue(rows[r][col], expected))
            << "row " << r + 1 << " column " << col + 1 << ": driver '" << rows[r][col].value_or("<null>") << "', csv '"
            << expected.value_or("<null>") << "'";
      }
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace tavrin::test
