/*
 * Sends each question to one process-wide prompt, the installed one or else the headless one.
 * ShowInformation, ShowError and AskYesNo fetch it through CurrentPrompt at the moment of asking,
 * so a newly installed prompt takes effect with the next question.
 */
#include "platform/Prompt.h"

namespace tavrin {
namespace {

CHeadlessPrompt gHeadless;
// Only the address is kept, so an installed prompt must stay alive until it is replaced or reset.
IPrompt* gCurrent = nullptr;

}  // namespace

PromptAnswer CHeadlessPrompt::ShowMessage(const std::string&, const std::string&, PromptIcon,
                                          PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::No;
    // The remaining button sets all offer Cancel, so this answer is one the caller expects.
    default: return PromptAnswer::Cancel;
  }
}

std::optional<std::string> CHeadlessPrompt::ChooseOpenFile(const std::string&, const std::vector<FileFilter>&,
                                                           const std::string&) {
  return std::nullopt;
}

std::optional<std::string> CHeadlessPrompt::ChooseSaveFile(const std::string&, const std::vector<FileFilter>&,
                                                           const std::string&) {
  return std::nullopt;
}

std::optional<std::string> CHeadlessPrompt::ChooseFolder(const std::string&, const std::string&) {
  return std::nullopt;
}

IPrompt& CurrentPrompt() { return gCurrent != nullptr ? *gCurrent : gHeadless; }

void SetCurrentPrompt(IPrompt* prompt) { gCurrent = prompt; }

void ShowInformation(const std::string& text, const std::string& caption) {
  CurrentPrompt().ShowMessage(text, caption, PromptIcon::Information, PromptButtons::Ok);
}

void ShowError(const std::string& text, const std::string& caption) {
  CurrentPrompt().ShowMessage(text, caption, PromptIcon::Error, PromptButtons::Ok);
}

bool AskYesNo(const std::string& text, const std::string& caption) {
  // Any answer but Yes counts as a refusal, so a headless run gets false.
  return CurrentPrompt().ShowMessage(text, caption, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}


}  // namespace tavrin
