#pragma once
// The Installer's texts, file lists and names come from "InstallerRes.rs"
// beside it: a handheld database whose records are a 16-bit big-endian id and
// a zero-terminated Windows-1252 text. Unlike the desktop program's lookup,
// every record of the wanted id contributes its text (in record order), no
// escape sequence is replaced, and a file of 80 bytes or less counts as
// missing.
#include <cstdint>
#include <string>

namespace tavrin {

inline constexpr const char* kInstallerStringsFile = "InstallerRes.rs";

// The joined texts of id in the file, in UTF-8; empty when the file is
// missing, too short or holds no such record.
std::string ReadInstallerString(const std::string& path, uint16_t id);

// Counts are stored as decimal texts; a text that does not start with digits
// counts as 0 (as the C library's atoi reads it).
int InstallerNumber(const std::string& text);

}  // namespace tavrin
