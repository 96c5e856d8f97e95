#pragma once
// What a failed call of the phone connectivity API means to the user: the
// text of each of its codes, and the report box that names the place, the
// code and the text.
#include <cstdint>
#include <string>

#include "platform/Prompt.h"

namespace tavrin {

// The code's text, or "Undefined error code" for a code not known.
const char* GetConnectivityErrorText(uint32_t code);

// The report text: the context, an empty line, "Error: 0x" and the code in
// lower-case hexadecimal without leading zeros, a line break, the code's text.
std::string FormatConnectivityError(const std::string& context, uint32_t code);

// Shows the report text with an OK button and no icon.
PromptAnswer ReportConnectivityError(const std::string& context, uint32_t code);

}  // namespace tavrin
