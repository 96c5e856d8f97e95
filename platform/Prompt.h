#pragma once
// Everything the programs ask the user goes through this interface: message
// boxes and file and folder choices. The Qt implementation shows real
// dialogs; tests install a scripted one (tests/support) that records each
// question and gives the scripted answer, so program logic is testable
// without a screen.
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

struct FileFilter {
  std::string description;            // e.g. "Access Files (*.mdb)"
  std::vector<std::string> patterns;  // e.g. {"*.mdb"}
};

class IPrompt {
 public:
  virtual ~IPrompt() = default;

  virtual PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                                   PromptButtons buttons) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> ChooseOpenFile(const std::string& title, const std::vector<FileFilter>& filters,
                                                    const std::string& initialFolder) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const std::string& title, const std::vector<FileFilter>& filters,
                                                    const std::string& suggestedPath) = 0;
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
};

// A prompt for runs where nobody can answer: it declines every question
// (Ok for a notice, No for Yes/No, Cancel otherwise) and chooses nothing.
class CHeadlessPrompt : public IPrompt {
 public:
  PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) override;
  std::optional<std::string> ChooseOpenFile(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::string& initialFolder) override;
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::string& suggestedPath) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;
};

// The prompt in use. Before anything is installed it is a prompt that answers
// every question with Cancel/No and chooses nothing (for headless runs).
IPrompt& CurrentPrompt();
// Installs a prompt (not owned); nullptr restores the default.
void SetCurrentPrompt(IPrompt* prompt);

// Shorthand for the common boxes.
void ShowInformation(const std::string& text, const std::string& caption);
void ShowError(const std::string& text, const std::string& caption);
// True when the user answered Yes.
bool AskYesNo(const std::string& text, const std::string& caption);

// What a scripted prompt was asked.
// Installs a prompt for the lifetime of the guard.
class CPromptGuard {
 public:
  explicit CPromptGuard(IPrompt& prompt) { SetCurrentPrompt(&prompt); }
  ~CPromptGuard() { SetCurrentPrompt(nullptr); }
  CPromptGuard(const CPromptGuard&) = delete;
  CPromptGuard& operator=(const CPromptGuard&) = delete;
};

}  // namespace tavrin
