/*
 * Decides whether the source text of a backup names a desktop source that may be reopened.
 * ParseStoredSource tests for a file source first, then a workbook path, and treats what is left
 * as a data source name. Each branch fills the result before checking it, so a caller may use the
 * result only after true is returned.
 */
#include "desktop/handheld/StoredSource.h"

#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "platform/Paths.h"

namespace tavrin {
namespace {

constexpr const char* kRefusedPrefix = "The backup copy names its desktop source in a form this program does not write";
constexpr const char* kRefusedSuffix = "; nothing was opened or written.";

bool HasControlCharacter(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

// Returns false so that a check can refuse in a single return statement; the reason ends up in
// brackets between the two fixed halves of the message.
bool Refuse(const std::string& why, std::string& errorText) {
  errorText = std::string(kRefusedPrefix) + " (" + why + ")" + kRefusedSuffix;
  return false;
}

}  // namespace

bool ParseStoredSource(const SourceInformation& source, StoredSource& parsed, std::string& errorText) {
  parsed = StoredSource{};
  const std::string& text = source.sourceText;
  if (text.empty()) return Refuse("the source text is empty", errorText);
  if (text.find('\0') != std::string::npos) return Refuse("the source text holds a NUL character", errorText);

  // A dBase kind forces this branch even when the text does not name the program's own data
  // source; the rebuild below then refuses it, since it must match byte for byte.
  if (source.kind == kSourceKindDbase || UsesOwnDataSource(text)) {
    parsed.form = StoredSource::Form::DesktopFile;
    parsed.location = GetConnectDatabasePath(text);
    parsed.user = GetConnectUser(text);
    // Exactly the text a connection makes of that path and user: no key
    // before, between or after, and no password.
    if (MakeFileConnectText(kOwnDataSourceName, parsed.location, parsed.user) != text)
      return Refuse("the text is not \"DSN=TAVRINDSN;DBQ=...;UID=...;PWD=\"", errorText);
    if (!IsAbsoluteNormalPath(parsed.location))
      return Refuse("\"" + parsed.location + "\" is not a full, normal path", errorText);
    return true;
  }
  if (IsWorkbookPathConnect(text)) {
    parsed.form = StoredSource::Form::Workbook;
    parsed.location = text;
    if (HasControlCharacter(text)) return Refuse("the workbook path holds a control character", errorText);
    if (!IsAbsoluteNormalPath(text)) return Refuse("\"" + text + "\" is not a full, normal path", errorText);
    return true;
  }
  // Any text that was neither of the forms above lands here, so this check is the last one before
  // acceptance.
  parsed.form = StoredSource::Form::NamedDataSource;
  parsed.location = text;
  // The characters ODBC keeps out of data source names, and control
  // characters, which no configuration line can hold.
  if (HasControlCharacter(text) || text.find_first_of("[]{}(),;?*=!@\\") != std::string::npos)
    return Refuse("\"" + text + "\" is not a valid data source name", errorText);
  return true;
}

}  // namespace tavrin
