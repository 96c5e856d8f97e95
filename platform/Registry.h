#pragma once
// The current user's registry: an INI file, $XDG_CONFIG_HOME/tavrin/registry.ini
// (default ~/.config/tavrin/registry.ini). A key path such as
// "Software\Microsoft\MobileTavrinLink" names a section; its string values
// are the section's entries. Key paths and value names compare without regard
// to ASCII case, as registry names do.
//
// Every operation reads the file afresh and every change rewrites it whole
// (a temporary file renamed over the old one, under an advisory lock), so two
// programs of the suite that use the store at once never see half a file.
// Failures are return values.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// $XDG_CONFIG_HOME/tavrin/registry.ini, or ~/.config/tavrin/registry.ini.
std::string DefaultRegistryPath();

// True when the text can be a key path: not empty, no control characters and
// no ']', no empty path part (no leading, trailing or doubled '\').
bool IsValidRegistryKeyPath(std::string_view keyPath);
// True when the text can be a value name: not empty, no control characters,
// no '=', and it does not start with '[', ';', '#' or a blank.
bool IsValidRegistryValueName(std::string_view valueName);

class CRegistry {
 public:
  // The store in filePath; by default the user's store.
  explicit CRegistry(std::string filePath = DefaultRegistryPath());

  const std::string& FilePath() const { return filePath_; }

  // Creates the key when it is missing (its parents need not exist).
  bool CreateKey(std::string_view keyPath);
  bool KeyExists(std::string_view keyPath) const;
  // The value, or nothing when the key or the value is missing.
  std::optional<std::string> ReadString(std::string_view keyPath, std::string_view valueName) const;
  // Sets the value, creating the key when it is missing.
  bool WriteString(std::string_view keyPath, std::string_view valueName, std::string_view value);
  // False when the value was not there.
  bool DeleteValue(std::string_view keyPath, std::string_view valueName);
  // Deletes a key with its values. False when the key is missing or still has
  // sub-keys (those are deleted first, one by one).
  bool DeleteKey(std::string_view keyPath);
  // The names of the key's values, in file order.
  std::vector<std::string> ValueNames(std::string_view keyPath) const;

 private:
  std::string filePath_;
};

}  // namespace tavrin
