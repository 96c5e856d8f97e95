#pragma once
// Calendar arithmetic shared by the file readers and the value conversions.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

struct DateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t fraction = 0;  // nanoseconds
  bool hasDate = false, hasTime = false;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);
bool IsValidDate(int year, int month, int day);

// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (a 'T' may stand for the
// space) and "HH:MM[:SS[.fff]]". False when the text is none of these.
bool ParseDateTimeText(std::string_view text, DateTimeParts& parts);

// "YYYY-MM-DD", "HH:MM:SS", "YYYY-MM-DD HH:MM:SS[.fff]".
std::string FormatDate(int year, int month, int day);
std::string FormatTime(int hour, int minute, int second);
std::string FormatTimestamp(const DateTimeParts& parts);

}  // namespace tavrin
