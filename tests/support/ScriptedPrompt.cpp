#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

PromptAnswer FirstButton(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel: return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
    case PromptButtons::RetryCancel: return PromptAnswer::Retry;
  }
  return PromptAnswer::Ok;
}

}  // namespace

PromptAnswer CScriptedPrompt::ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                                          PromptButtons buttons) {
  PromptRecord record;
  record.kind = PromptRecord::Kind::Message;
  record.text = text;
  record.caption = caption;
  record.icon = icon;
  record.buttons = buttons;
  asked.push_back(record);
  if (messageAnswers.empty()) return FirstButton(buttons);
  const PromptAnswer answer = messageAnswers.front();
  messageAnswers.pop_front();
  return answer;
}

std::optional<std::string> CScriptedPrompt::NextPath() {
  if (pathAnswers.empty()) return std::nullopt;
  auto answer = pathAnswers.front();
  pathAnswers.pop_front();
  return answer;
}

std::optional<std::string> CScriptedPrompt::ChooseOpenFile(const std::string& title,
                                                           const std::vector<FileFilter>& filters,
                                                           const std::string& initialFolder) {
  PromptRecord record;
  record.kind = PromptRecord::Kind::OpenFile;
  record.text = title;
  record.filters = filters;
  record.initial = initialFolder;
  asked.push_back(record);
  return NextPath();
}

std::optional<std::string> CScriptedPrompt::ChooseSaveFile(const std::string& title,
                                                           const std::vector<FileFilter>& filters,
                                                           const std::string& suggestedPath) {
  PromptRecord record;
  record.kind = PromptRecord::Kind::SaveFile;
  record.text = title;
  record.filters = filters;
  record.initial = suggestedPath;
  asked.push_back(record);
  return NextPath();
}

std::optional<std::string> CScriptedPrompt::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  PromptRecord record;
  record.kind = PromptRecord::Kind::Folder;
  record.text = title;
  record.initial = initialFolder;
  asked.push_back(record);
  return NextPath();
}

std::vector<std::string> CScriptedPrompt::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& record : asked) {
    if (record.kind == PromptRecord::Kind::Message) texts.push_back(record.text);
  }
  return texts;
}

}  // namespace tavrin
