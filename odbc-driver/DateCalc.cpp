/*
 * Converts dates to day numbers and back, checks them, and turns date and time text into
 * DateTimeParts and back into text. DaysFromCivil and CivilFromDays are inverse to each other and
 * count from 1970-01-01 as day 0. ParseDateTimeText resets its output, reads the date, checks it
 * with IsValidDate and leaves the rest to ParseTimePart. On a false return the output may be
 * partly filled, so callers must look at the result first. The functions share no state.
 */
#include "odbc-driver/DateCalc.h"

#include <cstdio>

namespace tavrin {

// Counts years from March, so that a leap day falls at the end of its year. 1970-01-01 becomes
// year 1969 with era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
std::int64_t DaysFromCivil(int year, int month, int day) {
  std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Integer division truncates toward zero; the shift by 399 makes it round down for negative
  // years, so yoe stays within 0 to 399.
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = (month + 9) % 12;
  std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  // The corrections take the leap days out of doe before the division, so that the last day of a
  // leap year does not spill into the next year.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

bool IsValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  int limit = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) limit = 29;
  return day <= limit;
}

namespace {

bool Digits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Parses "HH:MM[:SS[.fff]]" starting at pos, to the end of the text.
bool ParseTimePart(std::string_view text, std::size_t pos, DateTimeParts& parts) {
  if (!Digits(text, pos, 2, parts.hour) || pos + 2 >= text.size() || text[pos + 2] != ':' ||
      !Digits(text, pos + 3, 2, parts.minute))
    return false;
  pos += 5;
  parts.second = 0;
  parts.fraction = 0;
  if (pos < text.size()) {
    if (text[pos] != ':' || !Digits(text, pos + 1, 2, parts.second)) return false;
    pos += 3;
    if (pos < text.size()) {
      if (text[pos] != '.') return false;
      ++pos;
      std::uint32_t frac = 0;
      int digits = 0;
      // Digits past the ninth are checked but add nothing, which also keeps frac within 32 bits.
      // For ".5" the loop below scales 5 to 500000000.
      for (; pos < text.size(); ++pos, ++digits) {
        if (text[pos] < '0' || text[pos] > '9') return false;
        if (digits < 9) frac = frac * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      }
      if (digits == 0) return false;
      for (; digits < 9; ++digits) frac *= 10;
      parts.fraction = frac;
    }
  }
  if (parts.hour > 23 || parts.minute > 59 || parts.second > 59) return false;
  parts.hasTime = true;
  return true;
}

}  // namespace

bool ParseDateTimeText(std::string_view text, DateTimeParts& parts) {
  parts = DateTimeParts{};
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    if (!Digits(text, 0, 4, parts.year) || !Digits(text, 5, 2, parts.month) || !Digits(text, 8, 2, parts.day))
      return false;
    if (!IsValidDate(parts.year, parts.month, parts.day)) return false;
    parts.hasDate = true;
    if (text.size() == 10) return true;
    if (text[10] != ' ' && text[10] != 'T') return false;
    return ParseTimePart(text, 11, parts);
  }
  if (text.size() >= 5 && text[2] == ':') return ParseTimePart(text, 0, parts);
  return false;
}

std::string FormatDate(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

std::string FormatTime(int hour, int minute, int second) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
  return buf;
}

std::string FormatTimestamp(const DateTimeParts& p) {
  char buf[64];
  // Milliseconds are cut, not rounded: a fraction of 1999999 prints as .001.
  if (p.fraction == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03u", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.fraction / 1000000u);
  return buf;
}

}  // namespace tavrin
