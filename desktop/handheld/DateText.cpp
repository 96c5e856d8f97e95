/*
 * Turns the numbers of a date and time into locale text: the full overload checks them, fills a
 * std::tm and lets strftime write it; the date-only one passes midnight to it.
 */
#include "desktop/handheld/DateText.h"

#include <ctime>

namespace tavrin {
namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table; the caller tests it earlier in the same
// condition.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string Format(const char* format, const std::tm& value) {
  char text[128];
  const size_t length = std::strftime(text, sizeof text, format, &value);
  return std::string(text, length);
}

}  // namespace

std::string FormatHandheldDateText(int year, int month, int day, int hour, int minute, int second) {
  // The range of dates the desktop date conversion accepts.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return {};
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return {};
  std::tm value{};
  // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  value.tm_year = year - 1900;
  value.tm_mon = month - 1;
  value.tm_mday = day;
  value.tm_hour = hour;
  value.tm_min = minute;
  value.tm_sec = second;
  const bool midnight = hour == 0 && minute == 0 && second == 0;
  const bool zeroDay = year == 1899 && month == 12 && day == 30;
  // Tested before the zero day, so 1899-12-30 at midnight still shows its date.
  if (midnight) return Format("%x", value);
  if (zeroDay) return Format("%X", value);
  return Format("%x", value) + " " + Format("%X", value);
}

std::string FormatHandheldDateText(int year, int month, int day) {
  return FormatHandheldDateText(year, month, day, 0, 0, 0);
}

}  // namespace tavrin
