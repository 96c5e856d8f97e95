/*
 * Leads the user through the installation as a wizard: a welcome page, a re-installation page when
 * an earlier folder is known, and a last page that shows the target folder and installs on Finish.
 * The pages share one CInstallerApp, which supplies their texts, background and existing folder.
 * First-time setup happens in initializePage, while OnSetActive refreshes titles and texts on
 * every visit. The wizard itself calls OnSetActive when the current page changes.
 */
#include "installer/InstallWizard.h"

#include <algorithm>

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "installer/InstallSteps.h"
#include "installer/InstallerApp.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/UserFolders.h"

namespace tavrin {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Pages and the sheet are drawn on the application's background; labels have
// no background of their own, and the list and edit fields keep the system's
// colours because only the window role changes.
void MakeHeading(QLabel* label) {
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
}

void UseBackground(QWidget* widget, const QBrush& brush) {
  QPalette palette = widget->palette();
  palette.setBrush(QPalette::Window, brush);
  widget->setPalette(palette);
  // A child widget does not paint its Window brush by itself; without this the palette change
  // would not show.
  widget->setAutoFillBackground(true);
}

}  // namespace

CInstallerPage::CInstallerPage(CInstallerApp& app, QWidget* parent) : QWizardPage(parent), app_(app) {
  UseBackground(this, app_.BackgroundBrush());
  // The layout must exist before a derived constructor runs, because AddText adds its labels to
  // it.
  setLayout(new QVBoxLayout);
}

// Not a Qt hook: the wizard's currentIdChanged handler calls it, so it also runs when the user
// goes back. Overrides call this version first to keep the title set.
void CInstallerPage::OnSetActive() {
  if (wizard() != nullptr) wizard()->setWindowTitle(Q(app_.GetInstallerString(104)));
}

QLabel* CInstallerPage::AddText(const QString& text) {
  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  layout()->addWidget(label);
  return label;
}

CLanguagePage::CLanguagePage(CInstallerApp& app, QWidget* parent) : CInstallerPage(app, parent) {
  texts_[0] = AddText({});
  texts_[0]->setObjectName("text1013");
  MakeHeading(texts_[0]);
  texts_[1] = AddText({});
  texts_[1]->setObjectName("text1015");
  languageLabel_ = AddText("Installation Language / Installationsprache");
  languageLabel_->setObjectName("label1014");
  QPalette blue = languageLabel_->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  languageLabel_->setPalette(blue);
  languageList_ = new QComboBox(this);
  languageList_->setObjectName("list1000");
  languageList_->addItems({"English (United State)", "German (Germany)"});
  layout()->addWidget(languageList_);
  texts_[2] = AddText({});
  texts_[2]->setObjectName("text1016");
  // The language choice is part of the page but not offered: the installer
  // installs in English.
  languageLabel_->hide();
  languageList_->hide();
  // Connected after the items are added, since adding the first item selects it and would already
  // fire the signal. An index of -1 means no selection and is ignored.
  connect(languageList_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    app_.SetLanguageOffset(static_cast<uint8_t>(index));
    FillTexts();
  });
}

void CLanguagePage::initializePage() {
  // QWizard calls initializePage again when the page is re-entered with Next, so the guard limits
  // the setup to the first time.
  if (opened_) return;
  opened_ = true;
  languageList_->setCurrentIndex(0);
  // Needed although the handler fills the texts too: the index is usually 0 already, and setting
  // the same index sends no signal.
  FillTexts();
}

void CLanguagePage::FillTexts() {
  texts_[0]->setText(Q(app_.GetLocalizedString(221)));
  texts_[1]->setText(Q(app_.GetLocalizedString(225)));
  texts_[2]->setText(Q(app_.GetLocalizedString(227)));
}

bool CLanguagePage::validatePage() {
  // Sets the offset even if the list never changed. Without the max, an index of -1 would become
  // 255 in the cast.
  app_.SetLanguageOffset(static_cast<uint8_t>(std::max(0, languageList_->currentIndex())));
  return true;
}

CModifyPage::CModifyPage(CInstallerApp& app, QWidget* parent) : CInstallerPage(app, parent) {
  texts_[0] = AddText("Welcome to Tavrin Setup Program. Tavrin found already installed on your machine.");
  MakeHeading(texts_[0]);
  texts_[1] = AddText("Please select &Next to Re-Install Tavrin or Select &Cancel to exit installation option");
  texts_[2] = AddText("Re-Install Tavrin");
  texts_[3] = AddText("Upgrade Tavrin to newer version.");
}

void CModifyPage::OnSetActive() {
  CInstallerPage::OnSetActive();
  const uint16_t ids[] = {241, 243, 245, 247};
  // Replaces the constructor's English texts on each visit, so they follow the language set on the
  // page before.
  for (int i = 0; i < 4; ++i) texts_[i]->setText(Q(app_.GetLocalizedString(ids[i])));
}

CFinishPage::CFinishPage(CInstallerApp& app, QWidget* parent) : CInstallerPage(app, parent) {
  heading_ = AddText({});
  MakeHeading(heading_);
  folderText_ = AddText("Setup will install Tavrin in following folder.");
  auto* row = new QHBoxLayout;
  folderField_ = new QLineEdit(this);
  folderField_->setReadOnly(true);
  browseButton_ = new QPushButton("&Browse", this);
  browseButton_->setEnabled(false);
  row->addWidget(folderField_, 1);
  row->addWidget(browseButton_);
  // The cast holds because CInstallerPage installs a QVBoxLayout; addLayout and addStretch are not
  // part of the QLayout base.
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  static_cast<QVBoxLayout*>(layout())->addStretch(1);
  connect(browseButton_, &QPushButton::clicked, this, &CFinishPage::Browse);
}

void CFinishPage::initializePage() {
  // Keeps a folder picked with Browse when the user goes back and returns with Next.
  if (opened_) return;
  opened_ = true;
  if (!app_.ExistingFolder().empty()) {
    // A re-installation goes where the earlier one is.
    folderField_->setText(Q(app_.ExistingFolder()));
    browseButton_->setEnabled(false);
  } else {
    folderField_->setText(Q(JoinPath(ProgramFilesFolder(), app_.GetInstallerString(102))));
    browseButton_->setEnabled(true);
  }
}

void CFinishPage::OnSetActive() {
  CInstallerPage::OnSetActive();
  heading_->setText(Q(app_.GetLocalizedString(201)));
  folderText_->setText(Q(app_.GetLocalizedString(207)));
}

void CFinishPage::Browse() {
  const auto chosen = CurrentPrompt().ChooseFolder("Choose Installation folder", ProgramFilesFolder());
  if (!chosen || chosen->empty()) return;
  // The user picks the parent folder and string 102 is added below it, as for the default:
  // choosing /opt gives a folder inside /opt. Cancelling leaves the field unchanged.
  folderField_->setText(Q(JoinPath(*chosen, app_.GetInstallerString(102))));
}

// QWizard calls this when Finish is pressed, and the whole installation runs before it returns.
// The outcome is not needed here because RunInstallation reports failures itself, and returning
// true lets the wizard close.
bool CFinishPage::validatePage() {
  RunInstallation(app_, folderField_->text().toStdString());
  return true;
}

CInstallWizard::CInstallWizard(CInstallerApp& app, QWidget* parent) : QWizard(parent) {
  setWizardStyle(QWizard::ClassicStyle);
  setOptions(QWizard::NoBackButtonOnStartPage);
  setWindowTitle("Tavrin Installer");
  UseBackground(this, app.BackgroundBrush());
  languagePage_ = new CLanguagePage(app, this);
  addPage(languagePage_);
  // Pages appear in the order they are added, so the re-installation page has to be added between
  // the other two.
  if (!app.ExistingFolder().empty()) {
    modifyPage_ = new CModifyPage(app, this);
    addPage(modifyPage_);
  }
  finishPage_ = new CFinishPage(app, this);
  addPage(finishPage_);
  // Connected in the constructor, before the wizard is shown, so the start page gets its call as
  // well. The cast yields null when there is no current page, and nothing is called.
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    if (auto* current = dynamic_cast<CInstallerPage*>(page(id))) current->OnSetActive();
  });
}

}  // namespace tavrin
