// The windows as laid out with the fonts the program really gets here (the
// template's Tahoma is replaced): in every edition no caption, button or
// list line is cut and no visible control lies under another; the fixed
// dialogs offer no minimise or maximise box. Pictures of each edition's
// main window and of the target-memory dialog are saved for review.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QRadioButton>

#include "AppTestSupport.h"
#include "LayoutChecks.h"
#include "desktop/app/FilterDlg.h"
#include "desktop/app/LoginDlg.h"
#include "desktop/app/restore/RestoreDlg.h"
#include "desktop/device/qt/TransferTargetDlg.h"
#include "platform/qt/FixedSizeDialog.h"

namespace tavrin::test {
namespace {

void Save(QWidget& widget, const QString& name) {
  QCoreApplication::processEvents();
  QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
  EXPECT_TRUE(widget.grab().save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
}

TEST(Layout, EveryEditionShowsItsControlsWholeAndApart) {
  for (int edition = 0; edition <= 4; ++edition) {
    SCOPED_TRACE("edition " + std::to_string(edition));
    CAppFixture fx(edition, "layout-" + std::to_string(edition));
    ASSERT_TRUE(WaitUntil([&] { return fx.window->ClientArea()->width() >= 1000; }));
    Save(*fx.window, QStringLiteral("main-window-edition-%1").arg(edition));
    EXPECT_EQ(ClippedTexts(*fx.window->ClientArea()), std::vector<std::string>{});
    EXPECT_EQ(OverlappingControls(*fx.window->ClientArea()), std::vector<std::string>{});
    // The captions of the other direction fit as well.
    if (!fx.Control<QRadioButton>(kIdToDesktop)->isHidden()) {
      for (int id : {kIdSourceCaption, kIdNameCaption}) {
        auto* caption = fx.Control<QLabel>(id);
        for (const char* text : {kSourceCaptionHandheld, kNameCaptionHandheld}) {
          const int needed = caption->fontMetrics().horizontalAdvance(QString::fromUtf8(text));
          EXPECT_LE(needed, caption->contentsRect().width()) << id << " " << text;
        }
      }
    }
    // A device can exist in every edition but the file-only one; only
    // there is the direction row offered.
    const bool directions = edition != 3;
    for (int id : {kIdSyncCaption, kIdToHandheld, kIdToDesktop})
      EXPECT_EQ(!fx.Control<QWidget>(id)->isHidden(), directions) << id;
  }
}

TEST(Layout, FixedDialogsShowTheirTextsWholeWithoutMinimiseOrMaximise) {
  CAppFixture fx(2, "layout-dialogs");
  std::vector<std::string> fields = {"Name", "Price"};
  std::vector<uint32_t> entries;
  std::vector<std::string> values;
  CFilterDlg filter(CFilterDlg::Mode::Conditions, fields, entries, &values, fx.window.get());
  CFilterDlg sort(CFilterDlg::Mode::SortKeys, fields, entries, nullptr, fx.window.get());
  CLoginDlg login(fx.window.get());
  RestoreDlgSetup setup;
  setup.background = fx.app.ctlBrush;
  CRestoreDlg restore(setup, fx.app.deviceConnection, fx.window.get());
  DeviceRecord phone;
  phone.roots = {"C:", "E:"};
  phone.memory = {8.0f, 1024.0f, 7.5f, 1023.25f};
  CTransferTargetModel model;
  model.Open(&phone);
  CTransferTargetDlg target(model, fx.window.get());
  target.show();
  QCoreApplication::processEvents();
  Save(target, "target-memory");

  struct Case {
    const char* name;
    QDialog* dialog;
  };
  for (const Case& c : {Case{"filter", &filter}, Case{"sort", &sort}, Case{"login", &login},
                        Case{"restore", &restore}, Case{"target memory", &target}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(OffersMinimiseOrMaximise(*c.dialog));
    EXPECT_EQ(c.dialog->minimumSize(), c.dialog->maximumSize());
    EXPECT_EQ(ClippedTexts(*c.dialog), std::vector<std::string>{});
    EXPECT_EQ(OverlappingControls(*c.dialog), std::vector<std::string>{});
  }
  // The restore dialog's captions in full.
  std::vector<QString> captions;
  for (const QLabel* label : restore.findChildren<QLabel*>()) captions.push_back(label->text());
  EXPECT_NE(std::find(captions.begin(), captions.end(), QString("Select Device Database :")), captions.end());
  target.reject();
}

}  // namespace
}  // namespace tavrin::test
