#pragma once
// The display text of a fetched value, as the preview grid and the restore
// dialog show it, and the locale date-time text of a date and time.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin {

// Longest text a cell shows, in bytes (the value buffer holds one more for
// the terminating zero).
inline constexpr int kValueTextLimit = 999;

// Text of a value fetched as cType. length is the length or indicator the
// driver returned with it: below 1 (missing value or empty text) gives empty
// text. value points at the fetched bytes (a zero-terminated text for the
// character types, the C structure or number otherwise).
std::string FormatValueText(int16_t cType, int64_t length, const void* value);

// Bytes of a UTF-8 text of length bytes without a sequence left incomplete
// at its end (a text cut at a buffer's end).
size_t CompleteUtf8Length(const char* text, size_t length);

// The user's locale short date and time (strftime %x and %X under the
// LC_TIME of the environment). Midnight leaves the time out; the zero day
// 1899-12-30 with a time leaves the date out. Values that do not form a
// valid date and time of day give empty text.
std::string FormatOleDateText(int year, int month, int day, int hour, int minute, int second);
std::string FormatOleDateText(int year, int month, int day);

}  // namespace tavrin
