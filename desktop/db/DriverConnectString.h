#pragma once
// Driver connection strings ("DRIVER={...};DBQ={...};..."), built so that no
// value can end itself early: every value is put in braces, a '}' inside it
// doubled, as ODBC defines the braced form. The driver manager and the
// drivers read the value back unchanged, so a file name, folder or user name
// never adds or changes a key.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

// False when the value cannot be passed at all: a NUL ends every ODBC text.
bool CanBraceConnectValue(std::string_view value);

// "{value}" with every '}' doubled.
std::string BraceConnectValue(std::string_view value);

// "KEY={value};KEY={value}" for the pairs, in their order. The keys are the
// program's own; only the values come from outside.
std::string MakeDriverConnectString(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace tavrin
