/*
 * Shows messages and file choosers as modal Qt dialogs and turns the results back into the plain
 * types of the prompt interface. Text goes in through Q and comes out through S, so callers deal
 * in UTF-8 only. Each call blocks until the user closes the dialog, and needs a running
 * QApplication.
 */
#include "platform/qt/QtPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace tavrin {
namespace {

// Passes the length along, so the text need not end at the first NUL.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// Builds Qt's filter string. A description "Text" with the patterns "*.txt" and "*.log" becomes
// "Text (*.txt *.log)", and several filters are joined by ";;". A description that already has a
// "(" is used as it stands, and its patterns list is then ignored.
QString FilterText(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& filter : filters) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns) patterns << Q(pattern);
    QString description = Q(filter.description);
    // Qt reads the patterns from the parentheses of the description.
    if (!description.contains('(')) description += " (" + patterns.join(' ') + ")";
    parts << description;
  }
  return parts.join(";;");
}

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* Owner() { return QApplication::activeWindow(); }

}  // namespace

PromptAnswer CQtPrompt::ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                                    PromptButtons buttons) {
  QMessageBox box(Owner());
  box.setText(Q(text));
  box.setWindowTitle(Q(caption));
  switch (icon) {
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
  }
  switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case PromptButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case PromptButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case PromptButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
  }
  // exec returns the standard button that was pressed. Closing the box in another way lands in the
  // default branch or on the button Qt treats as the escape button; with Ok alone, that is Ok.
  switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    default: return PromptAnswer::Cancel;
  }
}

std::optional<std::string> CQtPrompt::ChooseOpenFile(const std::string& title, const std::vector<FileFilter>& filters,
                                                     const std::string& initialFolder) {
  const QString path = QFileDialog::getOpenFileName(Owner(), Q(title), Q(initialFolder), FilterText(filters));
  // Qt returns an empty path when the user cancels, so the caller gets no value rather than an
  // empty name.
  if (path.isEmpty()) return std::nullopt;
  return S(path);
}

std::optional<std::string> CQtPrompt::ChooseSaveFile(const std::string& title, const std::vector<FileFilter>& filters,
                                                     const std::string& suggestedPath) {
  // The suggested path may carry a file name as well as a folder; Qt then preselects that name.
  const QString path = QFileDialog::getSaveFileName(Owner(), Q(title), Q(suggestedPath), FilterText(filters));
  if (path.isEmpty()) return std::nullopt;
  return S(path);
}

std::optional<std::string> CQtPrompt::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  const QString path = QFileDialog::getExistingDirectory(Owner(), Q(title), Q(initialFolder));
  if (path.isEmpty()) return std::nullopt;
  return S(path);
}

}  // namespace tavrin
