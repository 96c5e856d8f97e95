/*
 * Rewrites ODBC escapes, bracketed names and # date literals into SQL the engine accepts.
 * Translate walks the text once, copying quoted runs and comments whole, and hands the contents of
 * each brace pair to TranslateEscape, which calls Translate again on what is nested inside. Date
 * texts pass through NormalizedDateTime, and function calls through SplitArguments and then
 * ScalarFunction. Output is appended to one string that the recursion shares, so after a failure
 * it holds a partial statement and just the error text is of use.
 */
#include "odbc-driver/SqlEscapes.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/DateCalc.h"

namespace tavrin {
namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The result is a view into the caller's text, so that text must outlive it.
std::string_view TrimSql(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The end (one past) of the quoted run that starts at `at` (', " or `), a
// doubled quote staying inside; npos when it is not closed.
std::size_t QuotedEnd(std::string_view s, std::size_t at) {
  // For 'it''s' starting at 0 the doubled quote is stepped over as a pair and the result is 7, the
  // full length.
  char q = s[at];
  for (std::size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] != q) continue;
    if (i + 1 < s.size() && s[i + 1] == q) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return std::string_view::npos;
}

// The matching '}' of the '{' at `at`, skipping literals and inner braces.
std::size_t BraceEnd(std::string_view s, std::size_t at) {
  // The character at `at` must be the opening brace: it raises depth to 1, and the brace that
  // brings it back to 0 is the match.
  int depth = 0;
  for (std::size_t i = at; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t end = QuotedEnd(s, i);
      if (end == std::string_view::npos) return end;
      // One short of the end, because the loop's own increment then lands on the first character
      // after the quoted run.
      i = end - 1;
    } else if (c == '[') {
      // A bracketed name may contain braces or quotes, so it is jumped over whole.
      std::size_t end = s.find(']', i + 1);
      if (end == std::string_view::npos) return end;
      i = end;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      std::size_t end = s.find('\n', i);
      if (end == std::string_view::npos) return end;
      i = end;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Inner quotes are doubled so that the text stays one literal: O'Neil becomes 'O''Neil'.
std::string SqlString(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A date, time or date-time text in ISO or US (m/d/yyyy) order, as the
// engine's text; empty when it is none.
std::string NormalizedDateTime(std::string_view text, char kind) {
  // `kind` is 'd' for a date, 't' for a time, 's' for a date-time; another value such as 'a'
  // accepts each of these forms.
  std::string t(TrimSql(text));
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  int n = 0;
  bool hasDate = false, hasTime = false;
  // %n stores how many characters were read and does not add to sscanf's count, so 3 means that
  // all three numbers matched. The stored count then cuts the date off, leaving the time.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &n) == 3 ||
      std::sscanf(t.c_str(), "%2d/%2d/%4d%n", &m, &d, &y, &n) == 3) {
    hasDate = true;
    t = t.substr(static_cast<std::size_t>(n));
  }
  std::string_view timePart = TrimSql(t);
  if (!timePart.empty()) {
    std::string tp(timePart);
    int consumed = 0;
    // Hours and minutes alone are accepted too, with seconds taken as 0: 14:30 reads as 14:30:00.
    if (std::sscanf(tp.c_str(), "%2d:%2d:%2d%n", &hh, &mm, &ss, &consumed) == 3 ||
        (ss = 0, std::sscanf(tp.c_str(), "%2d:%2d%n", &hh, &mm, &consumed) == 2)) {
      std::string after = tp.substr(static_cast<std::size_t>(consumed));
      // Fractions of a second are left off: the engine stores whole seconds.
      if (!after.empty() && after[0] == '.') {
        // Drops the point and its digits but keeps what follows, so in "10:20:30.250 pm" the "pm"
        // is still seen.
        std::size_t k = 1;
        while (k < after.size() && std::isdigit(static_cast<unsigned char>(after[k]))) ++k;
        after.erase(0, k);
      }
      std::string meridiem = AsciiLower(TrimSql(after));
      // The remainder by 12 makes 12 count as 0: 12 pm gives 12, 3 pm gives 15 and 12 am gives 0.
      // An hour such as 13 with "pm" matches neither branch and the text is rejected.
      if (meridiem == "pm" && hh >= 1 && hh <= 12) hh = hh % 12 + 12;
      else if (meridiem == "am" && hh >= 1 && hh <= 12) hh = hh % 12;
      else if (!meridiem.empty()) return {};
      hasTime = true;
    } else {
      return {};
    }
  }
  if (hasDate && !IsValidDate(y, m, d)) return {};
  if (hasTime && (hh > 23 || mm > 59 || ss > 59)) return {};
  // A date must come without a time and a time without a date, while a date-time needs the date
  // and may omit the time.
  if (kind == 'd' && (!hasDate || hasTime)) return {};
  if (kind == 't' && (hasDate || !hasTime)) return {};
  if (kind == 's' && !hasDate) return {};
  if (!hasDate && !hasTime) return {};
  std::string out;
  if (hasDate) out = FormatDate(y, m, d);
  // With kind 's', 1999-01-31 becomes 1999-01-31 00:00:00, whereas kind 'a' leaves it a bare date.
  if (kind == 's' && !hasTime) hasTime = true;  // a date-time at midnight
  if (hasTime) {
    if (!out.empty()) out += ' ';
    out += FormatTime(hh, mm, ss);
  }
  return out;
}

// Splits function arguments at top-level commas.
std::vector<std::string> SplitArguments(std::string_view args) {
  // Starts with one empty argument so that out.back() is valid from the first character. The text
  // has already been through Translate, so closed bracketed names arrive in double quotes and need
  // no case here.
  std::vector<std::string> out(1);
  int depth = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    char c = args[i];
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t end = QuotedEnd(args, i);
      if (end == std::string_view::npos) end = args.size();
      // Copied whole, so commas and parentheses inside quotes neither split nor change the depth.
      out.back().append(args.substr(i, end - i));
      i = end - 1;
      continue;
    }
    if (c == '-' && i + 1 < args.size() && args[i + 1] == '-') {
      // A comment ends its line, so that what the argument is put into
      // (a closing parenthesis) does not fall inside it.
      std::size_t end = args.find('\n', i);
      if (end == std::string_view::npos) end = args.size();
      out.back().append(args.substr(i, end - i));
      out.back() += '\n';
      // Stops on the newline, which was added above, so the loop's increment passes it without
      // copying it twice.
      i = end;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  for (auto& a : out) {
    // Trimming would remove the newline that closes a trailing comment, so its presence is noted
    // first and it is put back afterwards.
    bool endsInComment = !a.empty() && a.back() == '\n' && a.find("--") != std::string::npos;
    a = std::string(TrimSql(a));
    if (endsInComment) a += '\n';
  }
  // An empty list, as in NOW(), means no arguments rather than one empty argument.
  if (out.size() == 1 && out[0].empty()) out.clear();
  return out;
}

// strftime returns text with leading zeros, such as '03'; the cast turns it into the number 3.
std::string Part(const char* format, const std::string& value) {
  return std::string("CAST(strftime('") + format + "', " + value + ") AS INTEGER)";
}

// An ODBC scalar function call (already translated inside) in the engine's terms.
std::string ScalarFunction(const std::string& name, const std::vector<std::string>& a) {
  const std::string f = AsciiLower(name);
  // A missing argument becomes NULL, so a short call still yields well-formed SQL and no index
  // runs past the vector.
  auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : std::string("NULL"); };
  auto all = [&] {
    std::string s;
    for (std::size_t i = 0; i < a.size(); ++i) s += (i ? ", " : "") + a[i];
    return s;
  };
  if (f == "ucase") return "UPPER(" + all() + ")";
  if (f == "lcase") return "LOWER(" + all() + ")";
  if (f == "length") return "LENGTH(RTRIM(" + arg(0) + "))";  // without trailing blanks
  if (f == "char_length" || f == "character_length") return "LENGTH(" + arg(0) + ")";
  // LENGTH counts characters for text but bytes for a blob, hence the cast.
  if (f == "octet_length") return "LENGTH(CAST(" + arg(0) + " AS BLOB))";
  if (f == "substring") return "SUBSTR(" + all() + ")";
  if (f == "left") return "SUBSTR(" + arg(0) + ", 1, " + arg(1) + ")";
  if (f == "right") return "SUBSTR(" + arg(0) + ", -(" + arg(1) + "))";
  if (f == "concat") return "(" + arg(0) + " || " + arg(1) + ")";
  if (f == "locate") {
    // The search runs on the tail of the string, so a hit is moved back by start - 1, while a miss
    // stays 0. LOCATE('b', 'abcb', 3) finds 'b' at 2 in 'cb' and gives 2 + 3 - 1 = 4.
    if (a.size() >= 3) return "(INSTR(SUBSTR(" + arg(1) + ", " + arg(2) + "), " + arg(0) + ") + CASE WHEN INSTR(SUBSTR(" +
                              arg(1) + ", " + arg(2) + "), " + arg(0) + ") > 0 THEN " + arg(2) + " - 1 ELSE 0 END)";
    // INSTR takes the searched string first, the reverse of LOCATE.
    return "INSTR(" + arg(1) + ", " + arg(0) + ")";
  }
  if (f == "space") return "PRINTF('%*s', " + arg(0) + ", '')";
  // The parentheses keep an argument such as a + 1 together, since % binds tighter than +.
  if (f == "mod") return "((" + arg(0) + ") % (" + arg(1) + "))";
  if (f == "truncate") return "CAST((" + arg(0) + ") AS INTEGER)";
  // The cast cuts toward zero and the comparison adds 1 or 0: 2.3 gives 2 + 1 = 3, and -2.3 gives
  // -2 + 0 = -2.
  if (f == "ceiling") return "(CAST(" + arg(0) + " AS INTEGER) + ((" + arg(0) + ") > CAST(" + arg(0) + " AS INTEGER)))";
  // The mirror case: -2.3 is below its cut value -2, so 1 is taken off and the result is -3.
  if (f == "floor") return "(CAST(" + arg(0) + " AS INTEGER) - ((" + arg(0) + ") < CAST(" + arg(0) + " AS INTEGER)))";
  if (f == "now" || f == "current_timestamp") return "datetime('now', 'localtime')";
  if (f == "curdate" || f == "current_date") return "date('now', 'localtime')";
  if (f == "curtime" || f == "current_time") return "time('now', 'localtime')";
  if (f == "year") return Part("%Y", arg(0));
  if (f == "month") return Part("%m", arg(0));
  if (f == "dayofmonth") return Part("%d", arg(0));
  if (f == "hour") return Part("%H", arg(0));
  if (f == "minute") return Part("%M", arg(0));
  if (f == "second") return Part("%S", arg(0));
  if (f == "dayofyear") return Part("%j", arg(0));
  // %w counts from 0 for Sunday, while ODBC counts from 1.
  if (f == "dayofweek") return "(" + Part("%w", arg(0)) + " + 1)";
  if (f == "ifnull") return "IFNULL(" + all() + ")";
  if (f == "database" || f == "user") return "''";
  return name + "(" + all() + ")";  // the same name in the engine (ABS, ROUND, LTRIM, REPLACE, ...)
}

// Declared ahead because TranslateEscape and Translate call each other, which is what lets escapes
// nest.
bool Translate(std::string_view sql, std::string& out, std::string& error);

// One escape sequence's contents (between the braces).
bool TranslateEscape(std::string_view body, std::string& out, std::string& error) {
  body = TrimSql(body);
  std::size_t word = 0;
  while (word < body.size() && IsWordChar(body[word])) ++word;
  std::string keyword = AsciiLower(body.substr(0, word));
  std::string_view rest = TrimSql(body.substr(word));
  if (keyword == "d" || keyword == "t" || keyword == "ts") {
    // The closing quote must be the last character, so text after the literal is refused. The
    // length test comes first and rules out an empty rest and a lone quote.
    if (rest.size() < 2 || rest.front() != '\'' || QuotedEnd(rest, 0) != rest.size()) {
      error = "the escape {" + keyword + " ...} needs one quoted value";
      return false;
    }
    std::string value = NormalizedDateTime(rest.substr(1, rest.size() - 2), keyword == "ts" ? 's' : keyword[0]);
    if (value.empty()) {
      error = "the escape {" + std::string(body) + "} holds no valid " +
              (keyword == "d" ? "date" : keyword == "t" ? "time" : "timestamp");
      return false;
    }
    out += SqlString(value);
    return true;
  }
  // The braces and keyword fall away and the join inside is translated in place.
  if (keyword == "oj") return Translate(rest, out, error);
  if (keyword == "escape") {
    out += "ESCAPE ";
    return Translate(rest, out, error);
  }
  if (keyword == "fn") {
    std::size_t nameEnd = 0;
    while (nameEnd < rest.size() && IsWordChar(rest[nameEnd])) ++nameEnd;
    std::string name(rest.substr(0, nameEnd));
    std::string_view call = TrimSql(rest.substr(nameEnd));
    std::string inner;
    // A name without parentheses, as in {fn NOW}, is accepted and has no arguments.
    if (!call.empty()) {
      if (call.front() != '(' || call.back() != ')') {
        error = "the escape {fn " + std::string(rest) + "} is not a function call";
        return false;
      }
      // The inside is translated before it is split: in {fn UCASE({fn LEFT(x, 2)})} it becomes
      // SUBSTR(x, 1, 2), whose commas lie within parentheses, so UPPER receives one argument.
      if (!Translate(call.substr(1, call.size() - 2), inner, error)) return false;
    }
    if (name.empty()) {
      error = "the escape {fn ...} names no function";
      return false;
    }
    out += ScalarFunction(name, SplitArguments(inner));
    return true;
  }
  // These are recognised forms, reported as unsupported rather than unknown. The keyword is also
  // empty when the body starts with a character outside a word, such as ?.
  if (keyword == "call" || keyword.empty() || keyword == "interval" || keyword == "guid") {
    error = "the escape {" + std::string(body) + "} is not supported";
    return false;
  }
  error = "unknown escape sequence {" + std::string(body) + "}";
  return false;
}

// Appends to `out` without clearing it, as nested calls add to what their callers have written.
bool Translate(std::string_view sql, std::string& out, std::string& error) {
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t end = QuotedEnd(sql, i);
      if (end == std::string_view::npos) end = sql.size();
      out.append(sql.substr(i, end - i));  // an unclosed one is left to the engine to report
      i = end - 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t end = sql.find('\n', i);
      end = end == std::string_view::npos ? sql.size() : end;
      out.append(sql.substr(i, end - i));
      // The newline is left for the next round, which copies it as an ordinary character.
      i = end - 1;
    } else if (c == '[') {
      std::size_t end = sql.find(']', i + 1);
      if (end == std::string_view::npos) {
        out.append(sql.substr(i));
        return true;
      }
      out += '"';
      // A double quote inside the name is doubled, so [a"b] becomes "a""b".
      for (char ch : sql.substr(i + 1, end - i - 1)) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out += '"';
      i = end;
    } else if (c == '#') {
      std::size_t end = sql.find('#', i + 1);
      std::string value = end == std::string_view::npos ? std::string() : NormalizedDateTime(sql.substr(i + 1, end - i - 1), 'a');
      // When no date or time stands between two # signs, this one is copied as it is and scanning
      // goes on right after it.
      if (value.empty()) {
        out += c;
        continue;
      }
      out += SqlString(value);
      i = end;
    } else if (c == '{') {
      std::size_t end = BraceEnd(sql, i);
      if (end == std::string_view::npos) {
        error = "an escape sequence '{' is not closed";
        return false;
      }
      if (!TranslateEscape(sql.substr(i + 1, end - i - 1), out, error)) return false;
      i = end;
    } else {
      out += c;
    }
  }
  return true;
}

}  // namespace

bool TranslateOdbcSql(std::string_view sql, std::string& out, std::string& error) {
  // `sql` must not be a view into `out`, which is emptied before `sql` is read.
  out.clear();
  // Nothing to do for most statements.
  if (sql.find_first_of("{[#") == std::string_view::npos) {
    out.assign(sql);
    return true;
  }
  out.reserve(sql.size());
  return Translate(sql, out, error);
}

}  // namespace tavrin
