#pragma once
// The prompt tests install: it records every question the program asks and
// gives the scripted answers in order (the first button of a message box, or
// no path, once the script runs out).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Prompt.h"

namespace tavrin {

struct PromptRecord {
  enum class Kind { Message, OpenFile, SaveFile, Folder } kind = Kind::Message;
  std::string text;     // message text, or the dialog title
  std::string caption;  // message caption
  PromptIcon icon = PromptIcon::None;
  PromptButtons buttons = PromptButtons::Ok;
  std::vector<FileFilter> filters;
  std::string initial;  // initial folder or suggested path
};

// A prompt for tests: answers come from queues filled in advance; when a
// queue is empty it answers Ok/Yes for messages (the first button) and
// cancels choices.
class CScriptedPrompt : public IPrompt {
 public:
  std::vector<PromptRecord> asked;
  std::deque<PromptAnswer> messageAnswers;
  std::deque<std::optional<std::string>> pathAnswers;

  PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) override;
  std::optional<std::string> ChooseOpenFile(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::string& initialFolder) override;
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::string& suggestedPath) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;

  // The messages asked so far (texts only), for short assertions.
  std::vector<std::string> MessageTexts() const;

 private:
  // Records a file or folder choice and gives the next scripted path.
  std::optional<std::string> AnswerChoice(PromptRecord::Kind kind, const std::string& title,
                                          const std::vector<FileFilter>& filters, const std::string& initial);
};

}  // namespace tavrin
