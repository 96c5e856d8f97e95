#pragma once
// One value of a table or result cell, in the storage classes of the SQL
// engine (null, integer, real, text, bytes).
#include <cstdint>
#include <string>

namespace tavrin {

struct CellValue {
  enum Kind : std::uint8_t { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };
  Kind kind = Null;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string bytes;  // UTF-8 text or raw bytes

  void SetNull() { kind = Null; }
  void SetInteger(std::int64_t v) { kind = Integer; integer = v; }
  void SetReal(double v) { kind = Real; real = v; }
  void SetText(std::string_view v) { kind = Text; bytes.assign(v.data(), v.size()); }
  void SetBlob(std::string_view v) { kind = Blob; bytes.assign(v.data(), v.size()); }
};

}  // namespace tavrin
