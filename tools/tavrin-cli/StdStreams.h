#pragma once
// "-" as a file operand: standard input copied into a private temporary
// file for the commands that read a handheld database (the readers need a
// regular file to seek in), and a written database copied to standard
// output for "-o -".
#include <optional>
#include <string>

#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

inline constexpr const char* kStandardStream = "-";

// A private temporary file (mode 0600, in $TMPDIR or /tmp), removed when
// the object goes.
class CScratchFile {
 public:
  CScratchFile() = default;
  CScratchFile(const CScratchFile&) = delete;
  CScratchFile& operator=(const CScratchFile&) = delete;
  ~CScratchFile();

  // Creates the file (empty). False with the reason in error.
  bool Create(std::string& error);
  // Creates it and fills it with standard input.
  bool FillFromStandardInput(std::string& error);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The path a reading command opens for its operand: the operand itself, or
// for "-" a scratch file holding standard input. Nothing (the reason on io)
// when standard input cannot be read.
std::optional<std::string> InputPath(const std::string& operand, CScratchFile& scratch, CommandIo& io);

// The bytes of the file at path onto io's output. False with the reason.
bool CopyFileToOutput(const std::string& path, CommandIo& io, std::string& error);

// The operand's name in messages: "standard input" for "-".
std::string OperandName(const std::string& operand);

}  // namespace tavrin::cli
