// Display texts of fetched values, the locale date-time text, and the two
// type tables.
#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/db/ColumnTypes.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/ValueText.h"

namespace tavrin {
namespace {

// Passes the value's own size as the reported length, as a driver does for a fixed-size type.
// Texts need their real length and call FormatValueText directly.
template <typename T>
std::string TextOf(int16_t cType, const T& value) {
  return FormatValueText(cType, sizeof(T), &value);
}

// Changes the process environment, so each test puts LC_ALL back to what it was, for tests that
// run later in the same process.
class ValueTextTest : public ::testing::Test {
 protected:
  // The date-time text follows the user's LC_TIME; the C locale makes the
  // expected texts fixed (%x = mm/dd/yy, %X = HH:MM:SS).
  void SetUp() override {
    // The text is copied before setenv, which may invalidate the pointer from getenv. The flag
    // keeps an unset variable apart from one set to an empty text.
    const char* saved = std::getenv("LC_ALL");
    savedLcAll_ = saved ? saved : "";
    hadLcAll_ = saved != nullptr;
    setenv("LC_ALL", "C", 1);
  }
  // Runs after a failed or skipped test too, so a locale set inside a test does not outlive it.
  void TearDown() override {
    if (hadLcAll_) setenv("LC_ALL", savedLcAll_.c_str(), 1);
    else unsetenv("LC_ALL");
  }
  std::string savedLcAll_;
  bool hadLcAll_ = false;
};

TEST_F(ValueTextTest, NumbersAndBits) {
  EXPECT_EQ(TextOf(kCTypeBit, uint8_t{1}), "True");
  EXPECT_EQ(TextOf(kCTypeBit, uint8_t{0}), "False");
  EXPECT_EQ(TextOf(kCTypeTinyInt, uint8_t{200}), "200");
  EXPECT_EQ(TextOf(kCTypeSTinyInt, int8_t{-5}), "-5");
  // 4000000000 - 4294967296 = -294967296.
  EXPECT_EQ(TextOf(kCTypeULong, uint32_t{4000000000u}), "-294967296");  // read as signed
  EXPECT_EQ(TextOf(kCTypeUShort, uint16_t{65535}), "65535");
  EXPECT_EQ(TextOf(kCTypeLong, int32_t{-123456}), "-123456");
  EXPECT_EQ(TextOf(kCTypeShort, int16_t{-32768}), "-32768");
  EXPECT_EQ(TextOf(kCTypeFloat, 1.5f), "1.500000");
  EXPECT_EQ(TextOf(kCTypeDouble, 12.5), "12.500000");
  EXPECT_EQ(TextOf(kCTypeDouble, 99999999.0), "99999999.000000");
  // At 1e8 the exponent form is in use, while 99999999 still has the fixed form. The sign counts:
  // -5e12 is larger in magnitude but stays fixed.
  EXPECT_EQ(TextOf(kCTypeDouble, 100000000.0), "1.000000e+08");
  EXPECT_EQ(TextOf(kCTypeDouble, -5e12), "-5000000000000.000000");
  // A type code without a display form gives a notice instead of a misread value.
  EXPECT_EQ(TextOf(int16_t{-5}, int64_t{7}), "Not Supported");
}

TEST_F(ValueTextTest, MissingAndEmptyValuesAreEmpty) {
  // A real value behind the pointer, so that the empty text can come only from the reported
  // length.
  const int32_t number = 42;
  for (int16_t type : {int16_t{kCTypeLong}, int16_t{kCTypeChar}, int16_t{kCTypeDate}, int16_t{kCTypeTimestamp}, int16_t{kCTypeBit}, int16_t{-5}}) {
    // The length is looked at before the type: even the unsupported -5 gives empty text here
    // instead of "Not Supported".
    EXPECT_EQ(FormatValueText(type, SQL_NULL_DATA, &number), "") << type;
    EXPECT_EQ(FormatValueText(type, 0, &number), "") << type;
  }
}

TEST_F(ValueTextTest, TextsAreCutAt999Bytes) {
  const std::string longText(1500, 'a');
  EXPECT_EQ(FormatValueText(kCTypeChar, 1500, longText.c_str()), std::string(999, 'a'));
  // Numeric values arrive as characters, so they are shown unchanged.
  EXPECT_EQ(FormatValueText(kCTypeNumeric, 4, "12.5"), "12.5");
  // The reported length bounds the text, and so does the terminating zero.
  EXPECT_EQ(FormatValueText(kCTypeChar, 3, "abcdef"), "abc");
  const char shortText[] = "ab\0cd";
  // The length says 5, but the text ends at the zero after two characters.
  EXPECT_EQ(FormatValueText(kCTypeChar, 5, shortText), "ab");
}

TEST_F(ValueTextTest, TextsCutAtTheLimitKeepWholeCharacters) {
  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "\xc3\xa9";
  // 600 two-byte letters make 1,200 bytes. A cut at 999 would split the 500th letter, so the text
  // ends at 998, after 499 whole ones.
  EXPECT_EQ(FormatValueText(kCTypeChar, 1200, accents.c_str()), accents.substr(0, 998));
  // The result is the length without an unfinished character at the end: a lone lead byte is left
  // out, as are two bytes of a three-byte character. If nothing whole remains, the length is 0.
  EXPECT_EQ(CompleteUtf8Length("ab\xc3", 3), 2u);
  EXPECT_EQ(CompleteUtf8Length("ab\xe2\x82", 4), 2u);
  EXPECT_EQ(CompleteUtf8Length("ab\xe2\x82\xac", 5), 5u);
  EXPECT_EQ(CompleteUtf8Length("\xf0\x9f\x98", 3), 0u);
  EXPECT_EQ(CompleteUtf8Length("abc", 3), 3u);
}

TEST_F(ValueTextTest, DatesAndTimes) {
  EXPECT_EQ(TextOf(kCTypeDate, SQL_DATE_STRUCT{2004, 5, 17}), "2004/5/17");
  EXPECT_EQ(TextOf(kCTypeDate, SQL_DATE_STRUCT{1900, 1, 1}), "1900/1/1");
  // A year before 1900 gives this fixed text in place of a date; 1900/1/1 is still shown.
  EXPECT_EQ(TextOf(kCTypeDate, SQL_DATE_STRUCT{1899, 12, 30}), "Invalidate Date");
  // The newer ODBC type code for a date is accepted alongside the older one.
  EXPECT_EQ(TextOf(int16_t{SQL_C_TYPE_DATE}, SQL_DATE_STRUCT{2020, 2, 29}), "2020/2/29");
  struct Case {
    SQL_TIME_STRUCT time;
    const char* text;
  };
  // The edges of the 12-hour clock: hour 0 shows as 12 AM, 12 stays 12 but turns to PM, and 13
  // becomes 01. Each part has two digits.
  for (const Case& c : {Case{{0, 5, 0}, "12:05:00 AM"}, Case{{11, 59, 59}, "11:59:59 AM"},
                        Case{{12, 30, 0}, "12:30:00 PM"}, Case{{13, 45, 10}, "01:45:10 PM"},
                        Case{{1, 2, 3}, "01:02:03 AM"}}) {
    EXPECT_EQ(TextOf(kCTypeTime, c.time), c.text);
  }
}

TEST_F(ValueTextTest, TimestampsUseTheLocaleShortForms) {
  // The fraction of a second is given on purpose: it leaves no trace in the text.
  SQL_TIMESTAMP_STRUCT stamp{2004, 5, 17, 13, 45, 10, 123456789};
  EXPECT_EQ(TextOf(kCTypeTimestamp, stamp), "05/17/04 13:45:10");
  stamp.hour = stamp.minute = stamp.second = 0;
  EXPECT_EQ(TextOf(kCTypeTimestamp, stamp), "05/17/04");  // midnight: date alone
  EXPECT_EQ(FormatOleDateText(1899, 12, 30, 8, 0, 1), "08:00:01");  // zero day: time alone
  // Day zero at midnight would lose both parts under the two rules above, so the date is shown.
  EXPECT_EQ(FormatOleDateText(1899, 12, 30), "12/30/99");
  EXPECT_EQ(FormatOleDateText(2021, 3, 4), "03/04/21");
}

TEST_F(ValueTextTest, InvalidDateTimesGiveEmptyText) {
  // Each call breaks one field: a 29 February outside a leap year, month 13, day 0, hour 24,
  // minute 60 and a five-digit year. The last call is valid, since 2000 is a leap year, and shows
  // that the check does not refuse too much.
  EXPECT_EQ(FormatOleDateText(2021, 2, 29, 1, 0, 0), "");
  EXPECT_EQ(FormatOleDateText(2021, 13, 1), "");
  EXPECT_EQ(FormatOleDateText(2021, 1, 0), "");
  EXPECT_EQ(FormatOleDateText(2021, 1, 1, 24, 0, 0), "");
  EXPECT_EQ(FormatOleDateText(2021, 1, 1, 10, 60, 0), "");
  EXPECT_EQ(FormatOleDateText(10000, 1, 1), "");
  EXPECT_EQ(FormatOleDateText(2000, 2, 29), "02/29/00");
}

TEST_F(ValueTextTest, DateTextFollowsTheUserLocale) {
  // A German locale compiled into this test's folder: the environment of the
  // call, not the process's global locale, decides the form.
  if (std::system("command -v localedef > /dev/null && test -f /usr/share/i18n/locales/de_DE") != 0) {
    GTEST_SKIP() << "localedef or the de_DE locale source is not installed";
  }
  ASSERT_EQ(std::system("mkdir -p locales && localedef -i de_DE -f UTF-8 locales/de_DE.UTF-8 2> /dev/null"), 0);
  // glibc looks for compiled locales in the folder named by LOCPATH, here relative to the working
  // folder.
  setenv("LOCPATH", "locales", 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(FormatOleDateText(2004, 5, 17, 13, 45, 10), "17.05.2004 13:45:10");
  EXPECT_EQ(FormatOleDateText(2004, 5, 17), "17.05.2004");
  // TearDown restores only LC_ALL, so this variable has to be removed here.
  unsetenv("LOCPATH");
  // A locale that does not exist falls back to C.
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  EXPECT_EQ(FormatOleDateText(2004, 5, 17, 13, 45, 10), "05/17/04 13:45:10");
}

TEST(ColumnTypesTest, BoundCTypeTable) {
  struct Case {
    int16_t sqlType;
    int16_t cType;
    int16_t cTypeEdition2;
  };
  // The columns are the SQL type, its C type, and its C type in edition 2. The editions differ in
  // the floating-point types 6, 7 and 8, which become characters (1) in edition 2. A C type of 0
  // means the column is unsupported, as for BIGINT (-5), the binary types (-2 to -4) and unknown
  // codes.
  const Case cases[] = {
      {-28, -6, -6}, {-6, -26, -26}, {-26, -26, -26}, {-18, -18, -18}, {-17, -17, -17}, {-7, -7, -7},
      {-16, 4, 4},   {4, 4, 4},    {-15, 5, 5},     {5, 5, 5},       {-11, 1, 1},     {-10, 1, 1},
      {-9, 1, 1},    {-8, 1, 1},   {-1, 1, 1},      {1, 1, 1},       {12, 1, 1},      {2, 2, 2},
      {3, 2, 2},     {6, 8, 1},    {8, 8, 1},       {7, 7, 1},       {9, 9, 9},       {91, 9, 9},
      {10, 10, 10},  {92, 10, 10}, {11, 93, 93},    {93, 93, 93},    {-5, 0, 0},      {-2, 0, 0},
      {-3, 0, 0},    {-4, 0, 0},   {0, 0, 0},       {-155, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetBoundCType(c.sqlType, 0), c.cType) << c.sqlType;
    // Edition 3 binds like edition 0; of the editions tried here, 2 alone differs.
    EXPECT_EQ(GetBoundCType(c.sqlType, 3), c.cType) << c.sqlType;
    EXPECT_EQ(GetBoundCType(c.sqlType, 2), c.cTypeEdition2) << c.sqlType;
  }
  // Unsigned integer columns keep every value: the unsigned type of their
  // width; other types do not change with the flag.
  const Case unsignedCases[] = {{-6, -6, -6}, {5, -17, -17}, {4, -18, -18}, {-28, -6, -6}, {12, 1, 1}, {8, 8, 1}};
  for (const Case& c : unsignedCases) {
    EXPECT_EQ(GetBoundCType(c.sqlType, 0, true), c.cType) << c.sqlType;
    EXPECT_EQ(GetBoundCType(c.sqlType, 2, true), c.cTypeEdition2) << c.sqlType;
  }
  // Maps the bound type to the one asked of the driver. Numeric is fetched as characters, which
  // matches how FormatValueText reads it.
  EXPECT_EQ(FetchCType(kCTypeTinyInt), SQL_C_UTINYINT);
  EXPECT_EQ(FetchCType(kCTypeSTinyInt), SQL_C_STINYINT);
  EXPECT_EQ(FetchCType(kCTypeNumeric), SQL_C_CHAR);
  EXPECT_EQ(FetchCType(kCTypeULong), SQL_C_ULONG);
}

TEST(ColumnTypesTest, SqlTypeNames) {
  struct Case {
    int16_t sqlType;
    const char* name;
  };
  // Old and new codes of one type share a name, such as 9 and 91 for SQL_DATE. Codes without an
  // entry, such as BIGINT (-5), give SQL_UNKNOWN_TYPE.
  const Case cases[] = {
      {-28, "SQL_TINYINT"},  {-6, "SQL_TINYINT"},       {-26, "SQL_C_STINYINT"}, {-18, "SQL_C_ULONG"},
      {-17, "SQL_C_USHORT"}, {-16, "SQL_INTEGER"},      {4, "SQL_INTEGER"},      {-15, "SQL_SMALLINT"},
      {5, "SQL_SMALLINT"},   {-11, "SQL_GUID"},         {-10, "SQL_WLONGVARCHAR"}, {-9, "SQL_WVARCHAR"},
      {-8, "SQL_WCHAR"},     {-7, "SQL_BIT"},           {-1, "SQL_LONGVARCHAR"}, {1, "SQL_CHAR"},
      {2, "SQL_NUMERIC"},    {3, "SQL_NUMERIC"},        {6, "SQL_DOUBLE"},       {8, "SQL_DOUBLE"},
      {7, "SQL_REAL"},       {9, "SQL_DATE"},           {91, "SQL_DATE"},        {10, "SQL_TIME"},
      {92, "SQL_TIME"},      {11, "SQL_TIMESTAMP"},     {93, "SQL_TIMESTAMP"},   {12, "SQL_VARCHAR"},
      {-5, "SQL_UNKNOWN_TYPE"}, {-4, "SQL_UNKNOWN_TYPE"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSqlTypeName(c.sqlType), c.name) << c.sqlType;
}

// A record text: carriage returns dropped, tabs as five spaces, Windows-1252,
// at most kRecordTextLimit characters, then a zero; appended after what the
// record already holds.
TEST(RecordTextTest, ConvertsCutsAndTerminates) {
  // The long cases are built from the constant, so they stay at the edge if the limit changes.
  const size_t limit = static_cast<size_t>(kRecordTextLimit);
  const std::string full(limit, 'x');
  struct Case {
    std::string text;
    std::string expected;
    bool cut;
  };
  // The limit counts converted characters, not UTF-8 bytes: a two-byte letter still fits in the
  // last free place. Dropped carriage returns never count as a cut. With two places left a tab
  // gives two of its five spaces and is not reported as cut, but a character after it is; a tab
  // with no place left is reported too.
  const Case cases[] = {
      {"", "", false},
      {"ab\r\ncd\r", "ab\ncd", false},
      {"\ta\t\tb", "     a          b", false},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80", false},
      {"ab\xC3", "ab", false},                       // a character cut in two is left out
      {"\xE4\xB8\xAD", "?", false},                  // not in Windows-1252
      {full, full, false},
      {full + "\r\r", full, false},
      {full + "y", full, true},
      {full + "\t", full, true},
      {full.substr(2) + "\t", full.substr(2) + "  ", false},
      {full.substr(2) + "\tz", full.substr(2) + "  ", true},
      {full.substr(1) + "\xC3\xA9", full.substr(1) + "\xE9", false},
      {full + "\xC3\xA9", full, true},
      {"\r" + full + "\r", full, false},
  };
  for (const Case& c : cases) {
    // Two bytes already in the record show that the text is appended after them and leaves them
    // unchanged.
    std::vector<uint8_t> record = {7, 8};
    const bool cut = AppendRecordText(record, c.text.data(), c.text.size());
    std::string expected = std::string("\x07\x08") + c.expected;
    expected.push_back('\0');
    // The message shows the first 16 bytes and the size, as some cases are as long as the limit.
    EXPECT_EQ(std::string(record.begin(), record.end()), expected) << c.text.substr(0, 16) << " (" << c.text.size() << ")";
    EXPECT_EQ(cut, c.cut) << c.text.substr(0, 16) << " (" << c.text.size() << ")";
  }
}

}  // namespace
}  // namespace tavrin
