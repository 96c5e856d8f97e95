#pragma once
// The Installer's wizard: the language page, the re-install page (only when
// an earlier installation's folder exists) and the folder page, whose Finish
// runs the installation.
#include <QWizard>
#include <QWizardPage>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

class CInstallerApp;

// Every page sets the wizard's caption and its own texts each time it becomes
// the current page (also when it is reached with Back).
class CInstallerPage : public QWizardPage {
  Q_OBJECT
 public:
  CInstallerPage(CInstallerApp& app, QWidget* parent);
  virtual void OnSetActive();

 protected:
  CInstallerApp& app_;
  QLabel* AddText(const QString& text);
};

class CLanguagePage : public CInstallerPage {
  Q_OBJECT
 public:
  CLanguagePage(CInstallerApp& app, QWidget* parent);
  void initializePage() override;
  bool validatePage() override;

  QComboBox* LanguageList() const { return languageList_; }
  QLabel* LanguageLabel() const { return languageLabel_; }
  QLabel* Text(int index) const { return texts_[index]; }

 private:
  void FillTexts();
  QComboBox* languageList_;
  QLabel* languageLabel_;
  QLabel* texts_[3];
  bool opened_ = false;
};

class CModifyPage : public CInstallerPage {
  Q_OBJECT
 public:
  CModifyPage(CInstallerApp& app, QWidget* parent);
  void OnSetActive() override;
  QLabel* Text(int index) const { return texts_[index]; }

 private:
  QLabel* texts_[4];
};

class CFinishPage : public CInstallerPage {
  Q_OBJECT
 public:
  CFinishPage(CInstallerApp& app, QWidget* parent);
  void initializePage() override;
  void OnSetActive() override;
  bool validatePage() override;

  QLineEdit* FolderField() const { return folderField_; }
  QPushButton* BrowseButton() const { return browseButton_; }
  QLabel* Heading() const { return heading_; }
  QLabel* FolderText() const { return folderText_; }

 private:
  void Browse();
  QLabel* heading_;
  QLabel* folderText_;
  QLineEdit* folderField_;
  QPushButton* browseButton_;
  bool opened_ = false;
};

class CInstallWizard : public QWizard {
  Q_OBJECT
 public:
  explicit CInstallWizard(CInstallerApp& app, QWidget* parent = nullptr);

  CLanguagePage* LanguagePage() const { return languagePage_; }
  CModifyPage* ModifyPage() const { return modifyPage_; }  // null without an earlier installation
  CFinishPage* FinishPage() const { return finishPage_; }

 private:
  CLanguagePage* languagePage_;
  CModifyPage* modifyPage_ = nullptr;
  CFinishPage* finishPage_;
};

}  // namespace tavrin
