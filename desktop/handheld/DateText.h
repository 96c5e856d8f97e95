#pragma once
// Dates and times read from a handheld database, as text in the user's
// locale (LC_TIME): the short date ("%x"), then a space and the time of day
// ("%X") unless the time is exactly midnight. A date-time on the zero day
// 1899-12-30 with a time shows the time alone. Values that are no valid
// calendar date and time of day give the empty text.
#include <string>

namespace tavrin {

std::string FormatHandheldDateText(int year, int month, int day, int hour, int minute, int second);
std::string FormatHandheldDateText(int year, int month, int day);

}  // namespace tavrin
