// Translates arbitrary statements the way users' SQL is translated before
// the engine sees it, and checks what must hold for any input: a text
// without escapes, brackets or date marks is left as it is, a failure says
// why, and a translation translates again without failing (no escape is
// left half-done outside a literal).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "odbc-driver/SqlEscapes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view sql(reinterpret_cast<const char*>(data), size);
  std::string out, error;
  bool ok = tavrin::TranslateOdbcSql(sql, out, error);
  if (ok && sql.find_first_of("{[#") == std::string_view::npos && out != sql) std::abort();
  if (!ok && error.empty()) std::abort();
  std::string again;
  if (ok && !tavrin::TranslateOdbcSql(out, again, error)) std::abort();
  return 0;
}
