/*
 * Declares the prompt implementation that callers use through IPrompt, so that they need no Qt
 * types themselves.
 */
#pragma once
// The prompt interface on real Qt dialogs, owned by the active window.
#include "platform/Prompt.h"

namespace tavrin {

// Holds no state of its own; each call builds its dialog and is done with it on return.
class CQtPrompt : public IPrompt {
 public:
  PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) override;
  // The three choosers return no value when the user cancels.
  std::optional<std::string> ChooseOpenFile(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::string& initialFolder) override;
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::string& suggestedPath) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;
};

}  // namespace tavrin
