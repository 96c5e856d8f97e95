#pragma once
// Day counts of the spreadsheet and Access date systems: both store a date as
// a number of days (with the time of day as its fraction) from a base day.
#include <cmath>
#include <cstdint>

#include "odbc-driver/DateCalc.h"
#include "odbc-driver/formats/TableModel.h"

namespace tavrin {

// A date from whole days since 1970-01-01 plus milliseconds into the day.
// False when the year falls outside 1 to 9999.
inline bool FileDateTimeFromParts(std::int64_t days, std::int64_t millis, FileDateTime& out) {
  int y, m, d;
  CivilFromDays(days, y, m, d);
  if (y < 1 || y > 9999) return false;
  out.year = static_cast<std::int16_t>(y);
  out.month = static_cast<std::uint8_t>(m);
  out.day = static_cast<std::uint8_t>(d);
  std::int64_t secs = millis / 1000;
  out.hour = static_cast<std::uint8_t>(secs / 3600);
  out.minute = static_cast<std::uint8_t>(secs / 60 % 60);
  out.second = static_cast<std::uint8_t>(secs % 60);
  out.nanosecond = static_cast<std::uint32_t>(millis % 1000) * 1000000u;
  return true;
}

// A serial day number counted from `baseDays` (days since 1970-01-01 of day
// 0), the fraction being the time of day, rounded to the millisecond. Before
// day 0 the whole part counts backwards while the fraction still runs forwards
// from midnight (-1.25 is the day before day 0 at 06:00), as Access and OLE
// dates do.
inline bool FileDateTimeFromSerial(double serial, std::int64_t baseDays, FileDateTime& out) {
  if (!std::isfinite(serial) || serial > 3.0e6 || serial < -1.0e6) return false;
  double whole = std::trunc(serial);
  double fraction = std::fabs(serial - whole);
  auto days = static_cast<std::int64_t>(whole);
  auto millis = static_cast<std::int64_t>(std::llround(fraction * 86400000.0));
  if (millis >= 86400000) {
    // Rounding reached the following midnight.
    millis -= 86400000;
    days += 1;
  }
  return FileDateTimeFromParts(baseDays + days, millis, out);
}

}  // namespace tavrin
