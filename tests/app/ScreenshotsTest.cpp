// Pictures of the program's windows for people to look at: the main window
// empty and with a previewed table, the filter dialog, a help tip and the
// login dialog, saved into the build folder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>

#include "AppTestSupport.h"
#include "desktop/app/FilterDlg.h"
#include "desktop/app/HelpTipDlg.h"
#include "desktop/app/LoginDlg.h"
#include "desktop/app/PreviewGridCtrl.h"

namespace tavrin::test {
namespace {

void Save(QWidget& widget, const QString& name) {
  QCoreApplication::processEvents();
  const QPixmap picture = widget.grab();
  ASSERT_FALSE(picture.isNull()) << name.toStdString();
  QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
  ASSERT_TRUE(picture.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
  // Not a blank picture: the window paints more than one colour.
  const QImage image = picture.toImage();
  const QRgb first = image.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < image.height() && !varied; y += 3)
    for (int x = 0; x < image.width() && !varied; x += 3) varied = image.pixel(x, y) != first;
  EXPECT_TRUE(varied) << name.toStdString();
}

TEST(Screenshots, MainWindowAndDialogs) {
  EnsureApplication();
  const std::string folder = MakeFolder("sqlite");
  AddUserDataSource("TavrinShots", {"Driver=SQLite3", "Database=" + folder + "/shots.db"});
  ASSERT_TRUE(ExecuteOnDataSource(
      "TavrinShots", {"CREATE TABLE Products (ProductID INTEGER, Name VARCHAR(40), Price DOUBLE, Added DATE)",
                      "INSERT INTO Products VALUES (1, 'Fountain pen with a long description that wraps', 12.5, "
                      "'2024-01-05')",
                      "INSERT INTO Products VALUES (2, 'Notebook', 3.2, '2024-02-11')",
                      "INSERT INTO Products VALUES (3, 'Ink', 1.75, '2024-03-20')"}));
  CAppFixture fx(3);
  CTavrinDlg& window = *fx.window;
  ASSERT_TRUE(WaitUntil([&] { return window.isVisible() && window.ClientArea()->width() >= 1000; }));
  EXPECT_TRUE(window.isMaximized());
  Save(window, "main-window-empty");

  auto* combo = fx.Control<QComboBox>(kIdSourceCombo);
  window.OnSourceChosen(combo->findText("TavrinShots"));
  ASSERT_TRUE(fx.app.sourceOpen);
  fx.Control<CCheckList>(kIdTableList)->ClickRow(0);
  ASSERT_TRUE(WaitUntil([&] { return fx.Control<CPreviewGridCtrl>(kIdPreviewGrid)->Reader() != nullptr; }));
  Save(window, "main-window-preview");

  CFilterDlg filter(CFilterDlg::Mode::Conditions, window.SelectedFields(), window.FilterEntries(),
                    &window.FilterValues(), &window);
  filter.show();
  Save(filter, "filter-dialog");
  filter.reject();

  CHelpTipDlg tip(0, &window);
  tip.show();
  // help-tip.png is the real-input test's picture from the display, with
  // its shape; this one shows the offscreen rendering of the text.
  Save(tip, "help-tip-offscreen");
  tip.done(0);

  CLoginDlg login(&window);
  login.UserNameEdit()->setText("tavrin_login");
  login.PasswordEdit()->setText("secret");
  login.show();
  Save(login, "login-dialog");
  login.reject();
}

}  // namespace
}  // namespace tavrin::test
