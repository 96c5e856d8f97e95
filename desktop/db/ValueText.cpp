/*
 * Turns a fetched value into display text by its C type code. Numbers go through a printf-style
 * helper, character data is cut to the display limit on a whole character, and timestamps go
 * through the locale-aware formatter. That formatter checks the date first, then works out the
 * weekday and day of the year itself, so neither the time zone nor the global locale is involved.
 * Plain dates and times have fixed layouts of their own.
 */
#include "desktop/db/ValueText.h"

#include <sql.h>
#include <sqlext.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>

#include "desktop/db/ColumnTypes.h"

namespace tavrin {
namespace {

template <typename T>
T Read(const void* value) {
  // Copied byte by byte because the fetch buffer need not be aligned for T.
  T result;
  std::memcpy(&result, value, sizeof(T));
  return result;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // The longest number is a huge negative double under %f: a sign, 309 digits, the point and 6
  // decimals, 317 characters in all.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(int year, int month, int day) {
  // Years are counted from March here, which puts the leap day last: January and February belong
  // to the year before.
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  // For 1970-01-01 the year becomes 1969 and the month index 10, so the day of the year is (1530 +
  // 2) / 5 + 1 - 1 = 306. Era 4 and year 369 then give 584388 + 135080 - 719468 = 0.
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The user's time conventions, read from the environment as the C library
// would after setlocale(LC_TIME, ""), without touching the global locale.
class TimeLocale {
 public:
  TimeLocale() {
    // An empty name takes the locale from the environment. If that names a locale the system
    // lacks, the C locale is used instead.
    locale_ = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (locale_ == static_cast<locale_t>(0)) locale_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  }
  ~TimeLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  // The object owns its locale handle; a copy would free it twice.
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;

  std::string Format(const char* format, const std::tm& time) const {
    char buffer[256];
    size_t written = locale_ != static_cast<locale_t>(0) ? strftime_l(buffer, sizeof buffer, format, &time, locale_)
                                                         : std::strftime(buffer, sizeof buffer, format, &time);
    return std::string(buffer, written);
  }

 private:
  locale_t locale_;
};

}  // namespace

// Steps back over the trailing continuation bytes to the lead byte, whose high bits tell how long
// the sequence should be. For 41 E2 82 the lead E2 wants 3 bytes and only 2 are there, so the
// result is 1.
size_t CompleteUtf8Length(const char* text, size_t length) {
  size_t start = length;
  int continuation = 0;
  while (start > 0 && continuation < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
    --start;
    ++continuation;
  }
  // No lead byte was found before the start of the text, so there is no sequence to judge and the
  // length stands.
  if (start == 0) return length;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  size_t expected = 1;
  if ((lead & 0xE0) == 0xC0) expected = 2;
  else if ((lead & 0xF0) == 0xE0) expected = 3;
  else if ((lead & 0xF8) == 0xF0) expected = 4;
  else return length;  // ASCII or a stray byte: nothing cut
  const size_t have = length - (start - 1);
  return have < expected ? start - 1 : length;
}

std::string FormatOleDateText(int year, int month, int day, int hour, int minute, int second) {
  // The range of an OLE date, and a real date and time of day.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::string();
  }
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  const long days = DaysFromCivil(year, month, day);
  // The remainder is -6 to 6, and adding 11 keeps it positive for dates before 1970. Day 0 gives
  // 11 % 7 = 4, Thursday; day -1 gives 10 % 7 = 3, Wednesday.
  time.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  time.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
  time.tm_isdst = -1;

  const bool midnight = hour == 0 && minute == 0 && second == 0;
  const bool zeroDay = year == 1899 && month == 12 && day == 30;
  TimeLocale locale;
  // Midnight is tested first, so the zero day at midnight shows its date and not an empty text.
  if (midnight) return locale.Format("%x", time);
  if (zeroDay) return locale.Format("%X", time);
  return locale.Format("%x %X", time);
}

std::string FormatOleDateText(int year, int month, int day) { return FormatOleDateText(year, month, day, 0, 0, 0); }

std::string FormatValueText(int16_t cType, int64_t length, const void* value) {
  if (length < 1 || value == nullptr) return std::string();
  switch (cType) {
    case kCTypeSTinyInt:
      return Format("%d", static_cast<int>(Read<int8_t>(value)));
    case kCTypeULong:
      return Format("%ld", static_cast<long>(Read<int32_t>(value)));
    case kCTypeUShort:
      return Format("%u", static_cast<unsigned>(Read<uint16_t>(value)));
    case kCTypeBit:
      return Read<uint8_t>(value) != 0 ? "True" : "False";
    case kCTypeTinyInt:
      return Format("%u", static_cast<unsigned>(Read<uint8_t>(value)));
    case kCTypeChar:
    case kCTypeNumeric: {
      const size_t limit = static_cast<size_t>(length < kValueTextLimit ? length : kValueTextLimit);
      const char* text = static_cast<const char*>(value);
      // The length may be that of the whole value at the source, more than was fetched: 5000 is
      // limited to 999 here, and an earlier zero byte ends the text sooner.
      const size_t bytes = strnlen(text, limit);
      // A text cut at the limit keeps whole characters only.
      return std::string(text, bytes == static_cast<size_t>(kValueTextLimit) ? CompleteUtf8Length(text, bytes) : bytes);
    }
    case kCTypeLong:
      return Format("%ld", static_cast<long>(Read<int32_t>(value)));
    case kCTypeShort:
      return Format("%d", static_cast<int>(Read<int16_t>(value)));
    case kCTypeFloat:
      return Format("%f", static_cast<double>(Read<float>(value)));
    case kCTypeDouble: {
      const double number = Read<double>(value);
      // From 100000000 on the exponent form keeps the text short: that value shows as
      // 1.000000e+08.
      return Format(number < 100000000.0 ? "%f" : "%e", number);
    }
    case kCTypeDate:
    case SQL_C_TYPE_DATE: {
      const auto date = Read<SQL_DATE_STRUCT>(value);
      if (date.year < 1900) return "Invalidate Date";
      return Format("%d/%d/%d", static_cast<int>(date.year), static_cast<int>(date.month),
                    static_cast<int>(date.day));
    }
    case kCTypeTime: {
      const auto time = Read<SQL_TIME_STRUCT>(value);
      // Twelve-hour clock: 00:05:00 shows as 12:05:00 AM, 12:05:00 as 12:05:00 PM and 13:05:00 as
      // 01:05:00 PM.
      const int hour = time.hour;
      const int minute = time.minute;
      const int second = time.second;
      if (hour > 12) return Format("%02d:%02d:%02d PM", hour - 12, minute, second);
      if (hour == 12) return Format("%02d:%02d:%02d PM", 12, minute, second);
      if (hour == 0) return Format("%02d:%02d:%02d AM", 12, minute, second);
      return Format("%02d:%02d:%02d AM", hour, minute, second);
    }
    case SQL_C_TIMESTAMP:
    case kCTypeTimestamp: {
      // The fraction of a second is not passed on, so it does not show.
      const auto stamp = Read<SQL_TIMESTAMP_STRUCT>(value);
      return FormatOleDateText(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second);
    }
    default:
      return "Not Supported";
  }
}

}  // namespace tavrin
