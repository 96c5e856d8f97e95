/*
 * Stands in for the user: each question is added to one list, and the answer is taken from the
 * front of a queue that the test filled beforehand. Messages and path choices have separate
 * queues, so their order relative to each other shows only in the list. File and folder choices
 * share one path through AnswerChoice and differ in the kind they record.
 */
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
  // The switch has no default, so a compiler that checks enum switches can point out a new button
  // set; this line covers a value outside the enum.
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
  // Recorded before an answer is looked for, so a question the script did not foresee can still be
  // found by the test.
  asked.push_back(record);
  if (messageAnswers.empty()) return FirstButton(buttons);
  const PromptAnswer answer = messageAnswers.front();
  messageAnswers.pop_front();
  return answer;
}

std::optional<std::string> CScriptedPrompt::AnswerChoice(PromptRecord::Kind kind, const std::string& title,
                                                         const std::vector<FileFilter>& filters,
                                                         const std::string& initial) {
  PromptRecord record;
  record.kind = kind;
  record.text = title;
  record.filters = filters;
  record.initial = initial;
  asked.push_back(record);
  // An empty entry in the queue cancels as well, but uses up its place. A test can thus cancel the
  // first choice and answer the second.
  if (pathAnswers.empty()) return std::nullopt;
  auto answer = pathAnswers.front();
  pathAnswers.pop_front();
  return answer;
}

std::optional<std::string> CScriptedPrompt::ChooseOpenFile(const std::string& title,
                                                           const std::vector<FileFilter>& filters,
                                                           const std::string& initialFolder) {
  return AnswerChoice(PromptRecord::Kind::OpenFile, title, filters, initialFolder);
}

std::optional<std::string> CScriptedPrompt::ChooseSaveFile(const std::string& title,
                                                           const std::vector<FileFilter>& filters,
                                                           const std::string& suggestedPath) {
  return AnswerChoice(PromptRecord::Kind::SaveFile, title, filters, suggestedPath);
}

std::optional<std::string> CScriptedPrompt::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  // A folder choice has no file filters, so its record keeps an empty list.
  return AnswerChoice(PromptRecord::Kind::Folder, title, {}, initialFolder);
}

std::vector<std::string> CScriptedPrompt::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& record : asked) {
    if (record.kind == PromptRecord::Kind::Message) texts.push_back(record.text);
  }
  return texts;
}

}  // namespace tavrin
