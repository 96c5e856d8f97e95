#pragma once
// Tells from a cell's number format whether its number is a date, a time of
// day, or both: built-in format numbers, and format texts by their date and
// time codes (quoted text, escapes, colours and locale brackets ignored).
#include <cstdint>
#include <string_view>

namespace tavrin {

// Elapsed: a span shown in total hours, minutes or seconds ([h]:mm:ss),
// which may run past a day.
enum class XlsDateKind : std::uint8_t { None, Date, Time, DateTime, Elapsed };

XlsDateKind DateKindOfBuiltinFormat(unsigned formatIndex);
XlsDateKind DateKindOfFormatText(std::string_view format);

}  // namespace tavrin
