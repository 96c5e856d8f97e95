#pragma once
// The prompt of a command-line run: the messages the data and device layers
// show the user go to the command's streams, and nobody is there to answer a
// question, so it is declined.
#include <string>
#include <vector>

#include "platform/Prompt.h"
#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

class CErrorStreamPrompt : public CHeadlessPrompt {
 public:
  // holdInformation: notices (the information icon) are kept until
  // ReleaseInformation says whether the work succeeded, as a device's
  // notice may tell of success or of a refusal; everything else is a
  // message on the error stream at once.
  explicit CErrorStreamPrompt(CommandIo& io, bool holdInformation = false)
      : io_(io), holdInformation_(holdInformation) {}

  PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) override {
    ++messages_;
    if (holdInformation_ && icon == PromptIcon::Information) {
      held_.push_back(text);
    } else {
      io_.Error(text);
    }
    return CHeadlessPrompt::ShowMessage(text, caption, icon, buttons);
  }

  int MessageCount() const { return messages_; }

  // The notices kept: on the output after success, else on the error stream.
  void ReleaseInformation(bool succeeded) {
    for (const std::string& text : held_) {
      if (succeeded) io_.Out(text.empty() || text.back() != '\n' ? text + "\n" : text);
      else io_.Error(text);
    }
    held_.clear();
  }

 private:
  CommandIo& io_;
  int messages_ = 0;
  bool holdInformation_;
  std::vector<std::string> held_;
};

}  // namespace tavrin::cli
