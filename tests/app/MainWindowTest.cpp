// The main window's structure and mechanics: captions and menu from the
// string table, edition set-up, the layout and its lower size limit, keys,
// closing with an automation proxy attached, the staging folder emptied on
// close, Send by edition, Help, help tips and the hover links.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "AppTestSupport.h"
#include "desktop/app/EditableListCtrl.h"
#include "desktop/app/FilterDlg.h"
#include "desktop/app/HelpTipDlg.h"
#include "desktop/app/HoverLink.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/WaitBox.h"
#include "desktop/handheld/PdbTableFile.h"
#include "platform/ProgramStart.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

void QTest_Wait(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(MainWindow, CaptionsMenuAndFirstLayout) {
  CAppFixture fx(3);
  CTavrinApp& app = fx.app;
  EXPECT_EQ(fx.window->windowTitle(), "Mobile Tavrin");
  EXPECT_EQ(fx.Control<QPushButton>(kIdBrowse)->text().toStdString(), app.LoadResourceString(302, false));
  EXPECT_EQ(fx.Control<QPushButton>(kIdPreview)->text().toStdString(), app.LoadResourceString(305, false));
  EXPECT_EQ(fx.Control<QPushButton>(kIdSaveAs)->text(), "Save As");
  EXPECT_EQ(fx.Control<QLabel>(kIdSourceCaption)->text().toStdString(), app.LoadResourceString(301, false));
  EXPECT_EQ(fx.Control<QLineEdit>(kIdNameEdit)->maxLength(), 31);
  // The file-only edition's File popup holds Save Job As alone, then Help.
  const QList<QAction*> bar = fx.window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 2);
  ASSERT_EQ(bar[0]->menu()->actions().size(), 1);
  EXPECT_EQ(bar[0]->menu()->actions()[0]->text(), kSaveJobMenuText);
  EXPECT_EQ(bar[1]->text().toStdString(), app.LoadResourceString(111, false));
  ASSERT_EQ(bar[1]->menu()->actions().size(), 2);
  EXPECT_EQ(bar[1]->menu()->actions()[0]->text().toStdString(), app.LoadResourceString(112, false));
  EXPECT_EQ(bar[1]->menu()->actions()[1]->text().toStdString(), app.LoadResourceString(113, false));

  ASSERT_TRUE(WaitUntil([&] { return fx.window->ClientArea()->width() >= 1000; }));
  // The file-only edition has no device, so it offers no direction (the
  // row's place in the other editions: HandheldModeFlowTest).
  EXPECT_TRUE(fx.Control<QRadioButton>(kIdToHandheld)->isChecked());
  for (int id : {kIdSyncCaption, kIdToHandheld, kIdToDesktop}) EXPECT_TRUE(fx.Control<QWidget>(id)->isHidden()) << id;
  const int W = fx.window->ClientArea()->width();
  const int H = fx.window->ClientArea()->height();
  EXPECT_EQ(fx.Control<QWidget>(kIdPreviewGrid)->geometry(), QRect(251, 172, W - 1 - 251, H - 172));
  EXPECT_EQ(fx.Control<QWidget>(kIdTableList)->y(), 172);
  EXPECT_EQ(fx.Control<QWidget>(kIdTopHelp)->x() + fx.Control<QWidget>(kIdTopHelp)->width(), W);
  // Repeated layouts keep the widths; below 550 x 350 nothing moves.
  const QRect browse = fx.Control<QWidget>(kIdBrowse)->geometry();
  fx.window->LayoutControls(W, H);
  fx.window->LayoutControls(W, H);
  EXPECT_EQ(fx.Control<QWidget>(kIdBrowse)->geometry(), browse);
  const QRect grid = fx.Control<QWidget>(kIdPreviewGrid)->geometry();
  fx.window->LayoutControls(549, 800);
  fx.window->LayoutControls(900, 349);
  EXPECT_EQ(fx.Control<QWidget>(kIdPreviewGrid)->geometry(), grid);
}

TEST(MainWindow, EditionSetUpAndSend) {
  struct Case {
    int edition;
    bool sendShown;
    int rightTip;
    const char* folder;  // created by the set-up
  };
  const Case cases[] = {{2, true, 5, "temp"}, {3, false, 7, nullptr}, {4, true, 8, "Install"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    CAppFixture fx(c.edition, "edition" + std::to_string(c.edition));
    EXPECT_EQ(fx.app.context.edition, c.edition);
    EXPECT_EQ(!fx.Control<QWidget>(kIdSend)->isHidden(), c.sendShown);
    EXPECT_TRUE(fx.Control<QWidget>(kIdUserCombo)->isHidden());
    EXPECT_TRUE(fx.Control<QWidget>(kIdDeviceFolder)->isHidden());
    EXPECT_EQ(fx.window->RightHelpKind(), c.rightTip);
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(fs::path(fx.workingFolder) / c.folder));
    }
  }
  // The BlackBerry edition stages the database in Install and says so; the
  // file-only edition sends nothing.
  const std::string folder = MakeFolder("send-data");
  WriteFile(folder + "/items.csv", "ID,Label\n1,one\n2,two\n");
  for (int edition : {4, 3}) {
    SCOPED_TRACE(edition);
    CAppFixture fx(edition, "send" + std::to_string(edition));
    std::string error;
    ASSERT_TRUE(fx.app.OpenSource(folder, "", "", 5, error, true)) << error;
    const std::vector<std::string> tables = fx.app.ListTables();
    ASSERT_EQ(tables.size(), 1u);
    fx.Control<QPlainTextEdit>(kIdQueryEdit)->setPlainText(QString::fromStdString("Select * from \"" + tables[0] + "\""));
    fx.window->Preview();
    ASSERT_NE(fx.app.GetActiveReader(), nullptr) << testing::PrintToString(fx.prompt.MessageTexts());
    fx.Control<QLineEdit>(kIdNameEdit)->setText(QString(31, 'N'));
    fx.prompt.asked.clear();
    fx.window->OnSend();
    const std::string staged = fx.workingFolder + "/Install/" + std::string(30, 'N') + ".pdb";
    if (edition == 4) {
      ASSERT_EQ(fx.prompt.MessageTexts().size(), 1u);
      EXPECT_EQ(fx.prompt.MessageTexts()[0], fx.app.LoadResourceString(1013, true));
      CPdbTableFile file;
      ASSERT_TRUE(file.Open(staged)) << "Send uses the first 30 characters of the name";
      EXPECT_EQ(file.GetRowCount(), 2);
    } else {
      EXPECT_TRUE(fx.prompt.asked.empty());
      EXPECT_FALSE(fs::exists(fx.workingFolder + "/Install"));
    }
  }
}

TEST(MainWindow, SaveAsAndSendNeedAnOpenSourceAndAPreview) {
  CAppFixture fx(4);
  fx.window->OnSaveAs();
  fx.window->OnSend();
  EXPECT_TRUE(fx.prompt.asked.empty());
  const std::string folder = MakeFolder("preview-data");
  WriteFile(folder + "/a.csv", "X\n1\n");
  std::string error;
  ASSERT_TRUE(fx.app.OpenSource(folder, "", "", 5, error, true));
  // Open but nothing previewed: no reader, nothing asked.
  fx.window->OnSaveAs();
  fx.window->OnSend();
  EXPECT_TRUE(fx.prompt.asked.empty());
  EXPECT_EQ(fx.app.GetActiveReader(), nullptr);
  // A failed fetch leaves the source open but without a reader.
  EXPECT_FALSE(fx.app.FetchContents("SELECT * FROM missing", &error));
  EXPECT_TRUE(fx.app.sourceOpen);
  EXPECT_EQ(fx.app.GetActiveReader(), nullptr);
  EXPECT_NE(error.find("ODBC Reports"), std::string::npos) << error;
}

TEST(MainWindow, KeysClosingAndTheStagingFolder) {
  auto fx = std::make_unique<CAppFixture>(2, "nokia");
  const fs::path temp = fs::path(fx->workingFolder) / "temp";
  WriteFile((temp / "left.pdb").string(), "x");
  fs::create_directories(temp / "sub");
  // Escape does nothing; Enter previews (an empty query: 1007).
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(fx->window.get(), &escape);
  EXPECT_TRUE(fx->window->isVisible());
  EXPECT_TRUE(fx->prompt.asked.empty());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
  QApplication::sendEvent(fx->window.get(), &enter);
  ASSERT_EQ(fx->prompt.MessageTexts().size(), 1u);
  EXPECT_EQ(fx->prompt.MessageTexts()[0], fx->app.LoadResourceString(1007, true));
  // With an automation proxy attached, closing only hides the window.
  bool closed = false;
  QObject::connect(fx->window.get(), &CTavrinDlg::closed, [&] { closed = true; });
  {
    CTavrinDlgAutoProxy proxy(fx->window.get());
    fx->window->close();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(fx->window->isHidden());
  }
  EXPECT_EQ(fx->window->Proxy(), nullptr);
  fx->window->show();
  fx->window->close();
  EXPECT_TRUE(closed);
  // The window's end empties the staging folder; folders stay.
  fx.reset();
  EXPECT_FALSE(fs::exists(temp / "left.pdb"));
  EXPECT_TRUE(fs::is_directory(temp / "sub"));
}

TEST(MainWindow, HelpOpensTheGuideAndTipsShowTheirTexts) {
  CAppFixture fx(3);
  std::string opened;
  fx.window->openDocument = [&](const std::string& path) {
    opened = path;
    return true;
  };
  fx.window->OnHelp();
  EXPECT_EQ(opened, fx.workingFolder + "/UserGuide.html");

  const struct {
    int kind;
    int id;  // 0: no text, -1: the built-in text
  } tips[] = {{0, 1024}, {1, 1025}, {3, 1027}, {5, -1}, {6, 0}, {7, 1030}, {8, 1031}, {42, 0}};
  for (const auto& t : tips) {
    SCOPED_TRACE(t.kind);
    CHelpTipDlg tip(t.kind);
    const std::string expected = t.id > 0 ? fx.app.LoadResourceString(t.id, true)
                                 : t.id < 0 ? std::string(kNokiaSendHelpText)
                                            : std::string();
    EXPECT_EQ(tip.Text().toStdString(), expected);
    EXPECT_EQ(tip.CloseLink()->Text(), "x");
    if (t.id != 0) {
      EXPECT_FALSE(expected.empty());
    }
  }
  // The built-in text keeps its paragraph breaks and its quoted path.
  EXPECT_NE(std::string(kNokiaSendHelpText).find("PC Suite . \n\nUse \"Save As\""), std::string::npos);
  EXPECT_NE(std::string(kNokiaSendHelpText).find("\"C:\\Data\""), std::string::npos);
  // A tip ends when its close link is clicked; the window's links run tips.
  CModalAnswerer answerer({[](QDialog& dialog) {
    auto& tip = static_cast<CHelpTipDlg&>(dialog);
    EXPECT_EQ(tip.TipKind(), 7);
    emit tip.CloseLink()->clicked();
  }});
  emit fx.Control<CHoverLink>(kIdRightHelp)->clicked();
  EXPECT_EQ(answerer.Answered(), 1u);
}

// The sheet list of a workbook read through the spreadsheet application,
// without an office (the source state is set as an open workbook leaves it;
// WorkbookFlowTest does the same on the real office): one sheet at a time,
// the sheet name is the query.
TEST(MainWindow, OneSheetAtATime) {
  CAppFixture fx(3);
  fx.app.sourceIsExcel = 1;
  auto* tables = fx.Control<CCheckList>(kIdTableList);
  tables->setColumnCount(1);
  for (const char* name : {"Sheet1", "Sheet2"}) {
    auto* item = new QTreeWidgetItem(tables, {name});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  auto tick = [&](int row) {
    tables->ClickRow(row);
    ASSERT_TRUE(WaitUntil([&] { return !fx.window->TableTimer().isActive(); }));
  };
  tick(0);
  auto* query = fx.Control<QPlainTextEdit>(kIdQueryEdit);
  EXPECT_EQ(query->toPlainText(), "Sheet1");
  EXPECT_TRUE(query->isReadOnly());
  EXPECT_EQ(fx.window->SelectedFields().size(), 0u);
  EXPECT_TRUE(fx.prompt.asked.empty()) << "no SELECT check for a sheet";
  tick(1);
  ASSERT_EQ(fx.prompt.MessageTexts().size(), 1u);
  EXPECT_EQ(fx.prompt.MessageTexts()[0], fx.app.LoadResourceString(1003, true));
  EXPECT_EQ(fx.prompt.asked[0].icon, PromptIcon::Information);
  EXPECT_FALSE(tables->Ticked(1));
  EXPECT_EQ(query->toPlainText(), "Sheet1");
  // A failed fetch on a workbook reports the fixed text.
  std::string error;
  fx.app.sourceOpen = 1;
  EXPECT_FALSE(fx.app.FetchContents("Sheet1", &error));
  EXPECT_EQ(error, "Unable to Fetch Contents");
  fx.app.sourceOpen = 0;
  fx.app.sourceIsExcel = 0;
}

TEST(MainWindow, AboutBoxNamesTheEdition) {
  CAppFixture fx(4);
  QString title, text;
  fx.window->runDialog = [&](QDialog& dialog) {
    title = dialog.windowTitle();
    if (auto* label = dialog.findChild<QLabel*>("c1035")) text = label->text();
    return 0;
  };
  fx.window->OnAbout();
  EXPECT_EQ(title.toStdString(), fx.app.LoadResourceString(21, false) + " BlackBerry");
  EXPECT_EQ(text, "Mobile Tavrin 1.0 ");
}

TEST(MainWindow, WaitBoxShowsTheRowsWritten) {
  EnsureApplication();
  CAppFixture fx(3);
  CWaitBox wait(fx.window.get());
  wait.Begin();
  EXPECT_TRUE(wait.isVisible());
  wait.Progress(250, 1000);
  EXPECT_EQ(wait.Bar()->value(), 250);
  EXPECT_EQ(wait.Bar()->maximum(), 1000);
  wait.End();
  EXPECT_FALSE(wait.isVisible());
}

// A click on a row's text toggles its box, a click on the box toggles it
// through the list: either way once, and the window learns the row.
TEST(MainWindow, CheckListClicksToggleOnce) {
  EnsureApplication();
  CCheckList list;
  list.setColumnCount(1);
  for (const char* name : {"A", "B"}) {
    auto* item = new QTreeWidgetItem(&list, {name});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  list.resize(300, 200);
  list.show();
  QCoreApplication::processEvents();
  std::vector<int> rows;
  QObject::connect(&list, &CCheckList::rowClicked, [&](int row) { rows.push_back(row); });
  auto click = [&](QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(list.viewport(), &event);
    }
  };
  const QRect rowA = list.visualRect(list.model()->index(0, 0));
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.rect = rowA;
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
  click(QPoint(rowA.left() + 80, rowA.center().y()));
  EXPECT_TRUE(list.Ticked(0));
  click(box.center());
  EXPECT_FALSE(list.Ticked(0));
  click(QPoint(150, 180));  // below the rows
  EXPECT_EQ(rows, (std::vector<int>{0, 0, -1}));
  EXPECT_FALSE(list.Ticked(1));
}

TEST(MainWindow, HelpTipFollowsADrag) {
  CAppFixture fx(3);
  CHelpTipDlg tip(1);
  tip.show();
  QCoreApplication::processEvents();
  const QPoint start = tip.pos();
  const QPoint grab = tip.mapToGlobal(QPoint(40, 40));
  QCursor::setPos(grab);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), QPointF(grab), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&tip, &press);
  QCursor::setPos(grab + QPoint(30, 20));
  EXPECT_TRUE(WaitUntil([&] { return tip.pos() == start + QPoint(30, 20); }, 1000));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(70, 60), QPointF(grab + QPoint(30, 20)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&tip, &release);
  QCursor::setPos(grab + QPoint(90, 90));
  QTest_Wait(120);
  EXPECT_EQ(tip.pos(), start + QPoint(30, 20)) << "the tip stays once the button is up";
  EXPECT_GT(tip.height(), 30);
}

TEST(MainWindow, HoverLinkTurnsBackWhenTheMouseLeaves) {
  EnsureApplication();
  QWidget host;
  host.resize(200, 100);
  CHoverLink link(&host);
  link.setGeometry(10, 10, 20, 20);
  host.show();
  QCursor::setPos(host.mapToGlobal(QPoint(15, 15)));
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), link.mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&link, &move);
  EXPECT_TRUE(link.IsHovered());
  QCursor::setPos(host.mapToGlobal(QPoint(150, 80)));
  EXPECT_TRUE(WaitUntil([&] { return !link.IsHovered(); }, 1000));
}

TEST(EditableList, CellEditorsFollowTheClicks) {
  EnsureApplication();
  CAppFixture fx(3);
  std::vector<std::string> fields = {"\"ID\"", "\"Name\""};
  std::vector<uint32_t> entries = {PackRowValue(0, 1, 1)};
  std::vector<std::string> values = {"'Ann'"};
  CFilterDlg dialog(CFilterDlg::Mode::Conditions, fields, entries, &values);
  dialog.show();
  CEditableListCtrl* list = dialog.List();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "\"Name\"");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "<>");
  EXPECT_FALSE(dialog.HelpButton()->isHidden());
  // The first condition has no conjunction to edit.
  EXPECT_FALSE(list->BeginEdit(0, 0));
  QCoreApplication::processEvents();
  const QRect cell = list->visualRect(list->model()->index(0, 3));
  auto click = [&](const QRect& r) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(r.center()), list->viewport()->mapToGlobal(QPointF(r.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(r.center()),
                        list->viewport()->mapToGlobal(QPointF(r.center())), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
  };
  // First click selects the row, the second on the same cell edits it.
  click(cell);
  EXPECT_EQ(list->ActiveEditor(), nullptr);
  EXPECT_EQ(list->CurrentColumn(), 3);
  click(list->visualRect(list->model()->index(0, 1)));
  EXPECT_EQ(list->ActiveEditor(), nullptr) << "another cell only moves the highlight";
  click(list->visualRect(list->model()->index(0, 1)));
  auto* combo = qobject_cast<CListCellCombo*>(list->ActiveEditor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentIndex(), 1);
  combo->setCurrentIndex(0);
  list->CloseEditor();
  EXPECT_EQ(RowField(list->RowValue(0)), 0);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "\"ID\"");
  // Escape in the edit box leaves the text unchanged.
  ASSERT_TRUE(list->BeginEdit(0, 3));
  auto* edit = qobject_cast<CListCellEdit*>(list->ActiveEditor());
  ASSERT_NE(edit, nullptr);
  edit->setText("changed");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(edit, &escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->topLevelItem(0)->text(3), "'Ann'");
  // Right and Left move the highlighted column; F2 edits it.
  list->setCurrentItem(list->topLevelItem(0));
  ASSERT_EQ(list->CurrentColumn(), 1);  // the column clicked last
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(list, &left);
  EXPECT_EQ(list->CurrentColumn(), 0);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  for (int i = 0; i < 4; ++i) QApplication::sendEvent(list, &right);
  EXPECT_EQ(list->CurrentColumn(), 3) << "not beyond the last column";
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(list, &f2);
  ASSERT_NE(qobject_cast<CListCellEdit*>(list->ActiveEditor()), nullptr);
  list->CloseEditor();
  // Unticked rows are dropped on OK.
  dialog.AddButton()->click();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(values, std::vector<std::string>{"'Ann'"});
  EXPECT_EQ(RowComparison(entries[0]), 1);
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// The staged program, started in the stage folder, opens its window (and,
// asked to, ends once the window is painted).
TEST(StagedProgram, ShowsItsMainWindow) {
  StartRequest request;
  request.program = StageDir() + "/Tavrin";
  request.workingFolder = StageDir();
  // A connected phone in a device store of the test's own, so that start-up
  // has no "No device connected" box to wait on.
  const std::string store = MakeFolder("staged-devices");
  setenv("TAVRIN_DEVICE_STORE", store.c_str(), 1);
  StartRequest addPhone;
  addPhone.program = StageDir() + "/tavrin-devices";
  addPhone.arguments = {"add-phone", "Nokia N95", "--serial", "1"};
  std::string error;
  pid_t pid = 0;
  ASSERT_TRUE(StartProgram(addPhone, error, &pid)) << error;
  ASSERT_EQ(WaitForProgram(pid, 10000), std::optional<int>(0));
  setenv("TAVRIN_QUIT_WHEN_SHOWN", "1", 1);
  ASSERT_TRUE(StartProgram(request, error, &pid)) << error;
  const std::optional<int> code = WaitForProgram(pid, 20000);
  unsetenv("TAVRIN_QUIT_WHEN_SHOWN");
  ASSERT_TRUE(code.has_value()) << "the program did not end after showing its window";
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace tavrin::test
