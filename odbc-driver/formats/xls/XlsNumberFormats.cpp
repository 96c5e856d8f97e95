/*
 * Classifies number formats as date, time, both, elapsed time or neither. Built-in numbers are
 * looked up in fixed ranges. A format text is first reduced to its date and time letters, and a
 * second pass over those letters decides, because an m can only be read as month or minute from
 * its neighbours.
 */
#include "odbc-driver/formats/xls/XlsNumberFormats.h"

#include <string>

namespace tavrin {

XlsDateKind DateKindOfBuiltinFormat(unsigned index) {
  // Must come first, since 46 also lies in the 45 to 47 range below.
  if (index == 46) return XlsDateKind::Elapsed;  // [h]:mm:ss
  if ((index >= 14 && index <= 17) || (index >= 27 && index <= 31) || (index >= 34 && index <= 36) ||
      (index >= 50 && index <= 58))
    return XlsDateKind::Date;
  if ((index >= 18 && index <= 21) || (index >= 32 && index <= 33) || (index >= 45 && index <= 47))
    return XlsDateKind::Time;
  if (index == 22) return XlsDateKind::DateTime;
  return XlsDateKind::None;
}

XlsDateKind DateKindOfFormatText(std::string_view format) {
  // Only the first section (positive numbers) decides.
  std::string codes;  // the format's letters, lower case, with the literal parts removed
  bool elapsed = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == ';') break;
    if (c == '"') {
      std::size_t end = format.find('"', i + 1);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    // Without this skip, the d in \d would count as a day.
    if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal or a fill
      continue;
    }
    if (c == '[') {
      std::size_t end = format.find(']', i + 1);
      if (end == std::string_view::npos) break;
      std::string_view inside = format.substr(i + 1, end - i - 1);
      // [h], [mm], [ss]: elapsed time; anything else is a colour, condition or locale.
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
        elapsed = true;
        // The letters are kept as well, so in [h]:mm the mm sees an hour before it and counts as
        // minutes.
        for (char e : inside) codes += static_cast<char>(e >= 'A' && e <= 'Z' ? e + 32 : e);
      }
      i = end;
      continue;
    }
    char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == 'a' && (format.substr(i, 5) == "AM/PM" || format.substr(i, 5) == "am/pm")) {
      // Stands for a time of day; skipping the whole marker keeps its M from being read as a
      // month.
      codes += 'h';
      i += 4;
      continue;
    }
    if (lower == 'a' && (format.substr(i, 3) == "A/P" || format.substr(i, 3) == "a/p")) {
      codes += 'h';
      i += 2;
      continue;
    }
    if (lower == 'y' || lower == 'd' || lower == 'm' || lower == 'h' || lower == 's') codes += lower;
    // A blank separates the letters around it. A text such as 0.00 leaves only blanks and gives
    // None.
    if (lower == 'e' || lower == 'g' || lower == '0' || lower == '#' || lower == '?') codes += ' ';
  }
  bool date = false, time = elapsed;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    char c = codes[i];
    if (c == 'y' || c == 'd') date = true;
    if (c == 'h' || c == 's') time = true;
    if (c == 'm') {
      // Minutes when an hour precedes or a second follows, else the month.
      std::size_t before = codes.find_last_not_of('m', i);
      std::size_t after = codes.find_first_not_of('m', i);
      // d/m/yy h:mm becomes "dmyyhmm": the first m stands between d and y and is a month, the mm
      // follows h and is minutes, so the result is DateTime.
      bool minute = (before != std::string::npos && codes[before] == 'h') ||
                    (after != std::string::npos && codes[after] == 's');
      if (minute) time = true;
      else date = true;
      if (after == std::string::npos) break;
      // Jumps over the rest of this run of m; the loop's ++i then lands on the letter after it.
      i = after - 1;
    }
  }
  if (elapsed) return XlsDateKind::Elapsed;
  if (date && time) return XlsDateKind::DateTime;
  if (date) return XlsDateKind::Date;
  if (time) return XlsDateKind::Time;
  return XlsDateKind::None;
}

}  // namespace tavrin
