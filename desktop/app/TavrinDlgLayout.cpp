// Main window: construction, layout, band painting, menu, edition set-up,
// keys, closing, About and Help.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "desktop/app/AppIcon.h"
#include "desktop/app/DialogUnits.h"
#include "desktop/app/HelpTipDlg.h"
#include "desktop/app/HoverLink.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/app/core/Edition.h"
#include "desktop/device/qt/DeviceControls.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Prompt.h"
#include "platform/qt/FixedSizeDialog.h"

namespace tavrin {

namespace {
// Creates the main window's controls at template positions, places them again for the real client
// size and paints the section bands behind them. The constructor builds, registers and connects
// the controls. OnInitDialog then fills in texts and sources, applies the edition and shows the
// window. From there Qt's resize events reach LayoutControls through the client area, and paint
// events reach PaintBands, which uses the size LayoutControls stored. Other code finds a control
// by its id through the map that Register fills, so a control has to be registered before it is
// looked up.
const QColor kBandColour(205, 205, 255);
const char* const kAboutVersionText = "Mobile Tavrin 1.0 ";

// Takes edges instead of a size; right and bottom are the first pixels outside the widget. Edges
// that cross give a width or height of 0, not a negative one.
void MoveTo(QWidget* widget, int left, int top, int right, int bottom) {
  widget->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
}
// One past the last column, unlike QRect::right(), so that it fits the edges MoveTo takes.
int Right(const QWidget* widget) { return widget->x() + widget->width(); }
int Bottom(const QWidget* widget) { return widget->y() + widget->height(); }
}  // namespace

// The client area: paints the bands and lays the controls out on resize.
class CTavrinDlg::CClientArea : public QWidget {
 public:
  CClientArea(CTavrinDlg* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    owner_->PaintBands(painter);
    // The flag is set before the signal goes out, so a slot that makes the area paint again cannot
    // cause a second firstPainted.
    if (!owner_->painted_) {
      owner_->painted_ = true;
      emit owner_->firstPainted();
    }
  }
  // Qt holds back the resize event of a hidden widget until it is shown, so the resize in
  // CreateControls lays nothing out yet.
  void resizeEvent(QResizeEvent*) override { owner_->LayoutControls(width(), height()); }

 private:
  CTavrinDlg* owner_;
};

// Attaching makes this proxy the window's current one in place of an earlier one; a null window is
// accepted and leaves the proxy idle.
CTavrinDlgAutoProxy::CTavrinDlgAutoProxy(CTavrinDlg* window) : window_(window) {
  if (window_) window_->AttachProxy(this);
}

CTavrinDlgAutoProxy::~CTavrinDlgAutoProxy() {
  // Another proxy may have attached since; only the current one may clear the window's pointer, or
  // the newer proxy would lose its hold.
  if (window_ && window_->Proxy() == this) window_->DetachProxy();
}

// ---------------------------------------------------------------------------
// Check lists
// ---------------------------------------------------------------------------

CCheckList::CCheckList(QWidget* parent) : QTreeWidget(parent) {
  // The rows are used as a flat list: every row number in this class is a top-level index.
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  setHeaderHidden(true);
}

// topLevelItem gives null for a row outside the list, so such a row, -1 included, counts as not
// ticked.
bool CCheckList::Ticked(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->checkState(0) == Qt::Checked;
}

// Ignores a row that does not exist. Ticking this way does not emit rowClicked, so the window does
// not react to ticks set by code.
void CCheckList::SetTicked(int row, bool ticked) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CCheckList::Toggle(int row) { SetTicked(row, !Ticked(row)); }

int CCheckList::TickedCount() const {
  int count = 0;
  for (int row = 0; row < topLevelItemCount(); ++row) count += Ticked(row) ? 1 : 0;
  return count;
}

// Runs without a mouse event: makes the row current, toggles it and reports it. A row outside the
// list changes nothing and is reported as -1, like a click on the empty area.
void CCheckList::ClickRow(int row, bool /*onCheckBox*/) {
  // On the box the list toggles it, elsewhere on the row the window does:
  // either way the box changes once.
  if (row >= 0 && row < topLevelItemCount()) {
    setCurrentItem(topLevelItem(row));
    Toggle(row);
  }
  emit rowClicked(row >= 0 && row < topLevelItemCount() ? row : -1);
}

void CCheckList::keyPressEvent(QKeyEvent* event) {
  // Space ticks the focused row as a click does, through the same path, so
  // the window's updates (fields, query, preview) follow either way.
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && event->modifiers() == Qt::NoModifier) {
    // The key is taken even when no row is current, and the base class does not see it: its own
    // handling of Space would toggle the box a second time.
    event->accept();
    if (QTreeWidgetItem* item = currentItem()) ClickRow(indexOfTopLevelItem(item));
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void CCheckList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  // The state has to be read before the base class runs, because the base class is what toggles a
  // click on the box. An unticked row clicked on its box is ticked afterwards and differs from
  // this value, so it is left alone; clicked on its text it is still unticked and gets toggled
  // below.
  const Qt::CheckState before = item ? item->checkState(0) : Qt::Unchecked;
  QTreeWidget::mouseReleaseEvent(event);
  // Other buttons get the base class's handling but neither toggle here nor report a row.
  if (event->button() != Qt::LeftButton) return;
  if (!item) {
    emit rowClicked(-1);
    return;
  }
  // The list toggles a click on the box itself; a click on the rest of the
  // row toggles here.
  if (item->checkState(0) == before) item->setCheckState(0, before == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  // Sent after the box has its final state, so a slot that reads Ticked sees the result of the
  // click.
  emit rowClicked(indexOfTopLevelItem(item));
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CTavrinDlg::CTavrinDlg(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QString::fromLatin1(kProgramCaption));
  setWindowIcon(AppIcon());
  client_ = new CClientArea(this);
  // As the central widget the client area lies below the menu bar, so its width and height are the
  // space the layout can really use.
  setCentralWidget(client_);
  UseDialogBackground(*client_);
  // Both hooks get working defaults here; replacing one later changes how dialogs or documents
  // open without touching the callers.
  runDialog = [](QDialog& dialog) { return dialog.exec(); };
  openDocument = [](const std::string& path) {
    // Only success or failure is passed on; the error text is dropped.
    std::string error;
    return OpenWithDefaultProgram(path, {}, error);
  };
  // Starting a running timer again restarts its interval, so several starts less than 100 ms apart
  // on timer 5001 end in one table update.
  for (QTimer* timer : {&timer5001_, &timer5002_, &timer6000_}) timer->setSingleShot(true);
  timer5001_.setInterval(100);
  timer5002_.setInterval(500);
  timer6000_.setInterval(500);
  connect(&timer5001_, &QTimer::timeout, this, &CTavrinDlg::OnTableSelectionChanged);
  connect(&timer5002_, &QTimer::timeout, this, &CTavrinDlg::OnFieldSelectionChanged);
  // Timers 5002 and 6000 share one handler.
  connect(&timer6000_, &QTimer::timeout, this, &CTavrinDlg::OnFieldSelectionChanged);
  // This order matters: CreateDeviceControls hands over the device and user boxes and looks up the
  // folder and Refresh buttons by id, so they must exist and be registered.
  CreateControls();
  CreateDeviceControls();
}

CTavrinDlg::~CTavrinDlg() {
  // Files staged for a transfer live until the window closes.
  const QDir temp(QString::fromStdString(JoinPath(TheApp().context.workingFolder, "temp")));
  // Only files directly in the folder are deleted, hidden and system ones included; subfolders
  // stay, and a file that cannot be removed is passed over.
  if (temp.exists())
    for (const QString& name : temp.entryList(QDir::Files | QDir::Hidden | QDir::System)) QFile::remove(temp.filePath(name));
  // A proxy can outlive the window. Clearing its pointer keeps its destructor from calling into a
  // destroyed window.
  if (autoProxy_) autoProxy_->Detach();
  autoProxy_ = nullptr;
  if (TheApp().mainWindow == this) TheApp().mainWindow = nullptr;
}

QWidget* CTavrinDlg::ClientArea() const { return client_; }

std::string CTavrinDlg::Res(uint16_t id, bool unescape) const { return TheApp().LoadResourceString(id, unescape); }

// An emptied hook falls back to running the dialog modally.
int CTavrinDlg::RunDialog(QDialog& dialog) { return runDialog ? runDialog(dialog) : dialog.exec(); }

// The object name is the id with a c in front, so kIdBrowse (1002) can be found as c1002.
// Registering an id again replaces the earlier widget in the map.
void CTavrinDlg::Register(int id, QWidget* widget) {
  controls_[id] = widget;
  widget->setObjectName(QStringLiteral("c%1").arg(id));
  widget->setProperty("controlId", id);
}

// Gives null for an id that was not registered; ControlAs then gives null too, as it does for a
// widget of another type.
QWidget* CTavrinDlg::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void CTavrinDlg::CreateControls() {
  const QFont font = TemplateFont();
  client_->setFont(font);
  // The template's coordinates are converted with the same font the client area shows, so the
  // controls' proportions follow their texts.
  const CDialogUnits u(font);
  // Sets the template place and registers the widget in one step, so a control added through it
  // can be found by its id.
  auto place = [&](QWidget* w, int id, int x, int y, int cw, int ch) {
    w->setGeometry(u.Rect(x, y, cw, ch));
    Register(id, w);
  };
  auto* frame = new QGroupBox(client_);
  place(frame, kIdFrame, 93, 12, 311, 74);
  place(new QLabel(client_), kIdSourceCaption, 97, 20, 66, 12);
  sourceCombo_ = new QComboBox(client_);
  sourceCombo_->setEditable(true);
  // Text typed into the box is not added to the list of sources.
  sourceCombo_->setInsertPolicy(QComboBox::NoInsert);
  place(sourceCombo_, kIdSourceCombo, 163, 21, 177, 12);
  browse_ = new QPushButton(client_);
  place(browse_, kIdBrowse, 341, 20, 63, 14);
  place(new QLabel(QStringLiteral("Select Device "), client_), kIdDeviceCaption, 85, 51, 43, 9);
  deviceCombo_ = new QComboBox(client_);
  place(deviceCombo_, kIdDeviceCombo, 160, 47, 178, 12);
  place(new QPushButton(QStringLiteral("Refresh"), client_), kIdRefresh, 339, 47, 63, 13);
  place(new QLabel(client_), kIdNameCaption, 172, 67, 76, 8);
  nameEdit_ = new QLineEdit(client_);
  place(nameEdit_, kIdNameEdit, 255, 64, 88, 14);
  send_ = new QPushButton(client_);
  place(send_, kIdSend, 352, 69, 50, 14);
  saveAs_ = new QPushButton(client_);
  // Shares its template place with Send; LayoutControls sets them apart, Send at 86 to 110 and
  // Save As at 113 to 136.
  place(saveAs_, kIdSaveAs, 352, 69, 50, 14);
  userCombo_ = new QComboBox(client_);
  place(userCombo_, kIdUserCombo, 255, 81, 88, 12);
  place(new QPushButton(QStringLiteral("..."), client_), kIdDeviceFolder, 324, 80, 20, 14);
  place(new QLabel(QStringLiteral("Sync type"), client_), kIdSyncCaption, 107, 46, 34, 8);
  // The two radios have the same parent, so Qt keeps them exclusive: checking one unchecks the
  // other.
  place(new QRadioButton(QStringLiteral("Desktop to handheld"), client_), kIdToHandheld, 155, 37, 81, 8);
  place(new QRadioButton(QStringLiteral("Handheld to desktop"), client_), kIdToDesktop, 265, 38, 81, 8);
  tableList_ = new CCheckList(client_);
  place(tableList_, kIdTableList, 3, 47, 159, 61);
  fieldList_ = new CCheckList(client_);
  place(fieldList_, kIdFieldList, 3, 108, 159, 61);
  queryEdit_ = new QPlainTextEdit(client_);
  // Tab moves on to the next control; a query has no use for tab characters.
  queryEdit_->setTabChangesFocus(true);
  place(queryEdit_, kIdQueryEdit, 3, 172, 159, 61);
  place(new QPushButton(client_), kIdFilter, 3, 237, 50, 14);
  place(new QPushButton(client_), kIdOrder, 57, 237, 50, 14);
  place(new QPushButton(client_), kIdPreview, 112, 237, 50, 14);
  grid_ = new CPreviewGridCtrl(client_);
  place(grid_, kIdPreviewGrid, 168, 91, 237, 163);
  helpLink3_ = new CHoverLink(client_);
  place(helpLink3_, kIdTopHelp, 359, 0, 13, 11);
  helpLink1_ = new CHoverLink(client_);
  place(helpLink1_, kIdLeftHelp, 153, 32, 13, 11);
  helpLink2_ = new CHoverLink(client_);
  place(helpLink2_, kIdRightHelp, 387, 52, 13, 11);
  // Combo boxes are as tall as their edit field.
  for (QComboBox* combo : {sourceCombo_, deviceCombo_, userCombo_})
    combo->resize(combo->width(), combo->sizeHint().height());
  // The widths the layout gives the browse-row buttons and the device combo.
  buttonWidth_ = browse_->width() + 2;
  buttonHeight_ = browse_->height() + 2;
  deviceCaptionWidth_ = Control(kIdDeviceCaption)->width();
  // Must be read before any layout. LayoutControls makes the combo L59 + 20 wide, so reading the
  // width back on each pass would widen it by 20 pixels per resize.
  deviceComboWidth_ = deviceCombo_->width();
  userTemplateWidth_ = userCombo_->width();
  client_->resize(u.Size(406, 254));

  // Comes after the last control is created, since the order names them all.
  SetFocusOrder();

  connect(browse_, &QPushButton::clicked, this, &CTavrinDlg::OnBrowse);
  // The activated signal comes only from a choice by the user; setCurrentIndex in the reset and
  // fill code does not trigger it.
  connect(sourceCombo_, &QComboBox::activated, this, &CTavrinDlg::OnSourceChosen);
  connect(tableList_, &CCheckList::rowClicked, this, &CTavrinDlg::OnTableListClick);
  connect(fieldList_, &CCheckList::rowClicked, this, &CTavrinDlg::OnFieldListClick);
  connect(ControlAs<QPushButton>(kIdFilter), &QPushButton::clicked, this, &CTavrinDlg::OnFilter);
  connect(ControlAs<QPushButton>(kIdOrder), &QPushButton::clicked, this, &CTavrinDlg::OnOrder);
  connect(ControlAs<QPushButton>(kIdPreview), &QPushButton::clicked, this, &CTavrinDlg::Preview);
  connect(saveAs_, &QPushButton::clicked, this, &CTavrinDlg::OnSaveAs);
  connect(send_, &QPushButton::clicked, this, &CTavrinDlg::OnSend);
  // The clicked signal is not sent by setChecked. OnToDesktop relies on this: when the switch
  // fails it checks this radio again, and a toggled connection would then run OnToHandheld and
  // reset the user's source.
  connect(ControlAs<QRadioButton>(kIdToHandheld), &QRadioButton::clicked, this, &CTavrinDlg::OnToHandheld);
  connect(ControlAs<QRadioButton>(kIdToDesktop), &QRadioButton::clicked, this, &CTavrinDlg::OnToDesktop);
  connect(helpLink3_, &CHoverLink::clicked, this, [this] { ShowHelpTip(0); });
  connect(helpLink1_, &CHoverLink::clicked, this, [this] { ShowHelpTip(1); });
  connect(helpLink2_, &CHoverLink::clicked, this, [this] { ShowHelpTip(RightHelpKind()); });
  connect(grid_, &CPreviewGridCtrl::headerClicked, this, &CTavrinDlg::OnGridHeaderClicked);
}

// The keyboard's way through the window: the top group row by row (the
// edition's device control sits in the device row), then the left column
// from the tables down to Preview, then the preview grid.
void CTavrinDlg::SetFocusOrder() {
  const std::vector<QWidget*> order = {sourceCombo_,       browse_,           deviceCombo_, userCombo_,
                                       Control(kIdDeviceFolder), Control(kIdRefresh), nameEdit_, send_,
                                       saveAs_,            Control(kIdToHandheld), Control(kIdToDesktop),
                                       tableList_,         fieldList_,        queryEdit_,   Control(kIdFilter),
                                       Control(kIdOrder),  Control(kIdPreview), grid_};
  // Linked pair by pair from the front, because setTabOrder puts its second widget behind its
  // first; calls in another order could break the chain. Qt skips hidden controls when tabbing.
  for (size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

// Appends to the menu bar without clearing it, so it may run only once; the initialised_ guard in
// OnInitDialog sees to that.
void CTavrinDlg::BuildMenu() {
  // The File popup (Save As, Restore) where the edition has items for it,
  // then the popup of Help and About.
  if (QMenu* file = BuildFileMenu()) menuBar()->addMenu(file);
  QMenu* help = menuBar()->addMenu(QString::fromStdString(Res(111)));
  QAction* guide = help->addAction(QString::fromStdString(Res(112)));
  QAction* about = help->addAction(QString::fromStdString(Res(113)));
  connect(guide, &QAction::triggered, this, &CTavrinDlg::OnHelp);
  connect(about, &QAction::triggered, this, &CTavrinDlg::OnAbout);
}

// Which controls the edition shows. What the edition loads, fills and
// creates (remote API, Palm users, staging folders) is the device controls'
// part.
void CTavrinDlg::SetUpEdition() {
  // Only hides, and never shows a control again. The Palm user box survives in the Palm edition,
  // the folder button in the Windows Mobile one, and Send is missing only in the file-only one. An
  // edition not listed keeps them all.
  switch (TheApp().context.edition) {
    case kEditionWindowsMobile:
      userCombo_->hide();
      break;
    case kEditionPalm:
      Control(kIdDeviceFolder)->hide();
      break;
    case kEditionNokia:
      Control(kIdDeviceFolder)->hide();
      userCombo_->hide();
      break;
    case kEditionFileOnly:
      userCombo_->hide();
      Control(kIdDeviceFolder)->hide();
      send_->hide();
      break;
    case kEditionBlackBerry:
      userCombo_->hide();
      Control(kIdDeviceFolder)->hide();
      break;
    default:
      break;
  }
}

void CTavrinDlg::OnInitDialog() {
  // A second call would add the sources and the menus again.
  if (initialised_) return;
  initialised_ = true;
  devices_->RefreshDeviceList();
  grid_->SetReader(nullptr);
  grid_->SetBackgroundColour(TheApp().ctlBrush);
  for (const std::string& name : TheApp().ListDataSourceNames()) sourceCombo_->addItem(QString::fromStdString(name));
  sourceCombo_->model()->sort(0);
  // Qt selects the first item added to an empty combo box; this clears the selection so that the
  // window starts with no source.
  sourceCombo_->setCurrentIndex(-1);
  // Holds for text set by code as well: QLineEdit cuts it to 31 characters.
  nameEdit_->setMaxLength(31);
  Control(kIdSourceCaption)->setProperty("text", QString::fromStdString(Res(301)));
  browse_->setText(QString::fromStdString(Res(302)));
  ControlAs<QPushButton>(kIdFilter)->setText(QString::fromStdString(Res(303)));
  ControlAs<QPushButton>(kIdOrder)->setText(QString::fromStdString(Res(304)));
  ControlAs<QPushButton>(kIdPreview)->setText(QString::fromStdString(Res(305)));
  saveAs_->setText(QString::fromStdString(Res(306)));
  saveAs_->setText(QStringLiteral("Save As"));
  send_->setText(QStringLiteral("Send"));
  Control(kIdNameCaption)->setProperty("text", QString::fromStdString(Res(308)));
  BuildMenu();
  // Has to follow the caption texts it measures and precede the first layout, which uses the
  // column width it stores.
  FitCaptionColumn();
  setWindowTitle(QString::fromLatin1(kProgramCaption));
  // Comes before SetUpEdition, which hides the button again in the file-only edition.
  send_->show();
  SetUpEdition();
  devices_->SetUpEdition(TheApp().context.edition, TheApp().context.workingFolder);
  ControlAs<QRadioButton>(kIdToHandheld)->setChecked(true);
  // Last on purpose: showing brings the first resize event, and the layout reads the caption width
  // and which controls are hidden.
  showMaximized();
}

// ---------------------------------------------------------------------------
// Layout and painting
// ---------------------------------------------------------------------------

void CTavrinDlg::LayoutControls(int cx, int cy) {
  // Below the minimum clientRect_ also keeps its old value, so the painted bands still match the
  // controls.
  if (cx < 550 || cy < 350) return;
  clientRect_ = QRect(0, 0, cx, cy);
  const int W = cx;
  const int H = cy;
  const int BW = buttonWidth_;
  const int BH = buttonHeight_;
  QWidget* c1060 = Control(kIdDeviceCaption);
  const int L60 = deviceCaptionWidth_;
  const int L59 = deviceComboWidth_;
  // The top group is centred: it spans from the device caption's left to
  // the browse button's right, which after a layout is L60 + L59 + BW + 60.
  // That span is used from the first pass on, so a resize never shifts the
  // group by the template's own spacing.
  const int span = L60 + L59 + BW + 60;
  // With W 1000, L60 70, L59 300 and BW 110, span is 540 and c 230. X0 becomes 190, X1 310 and X2
  // 620, and the browse button ends at 730, exactly span pixels right of X0.
  const int c = (W - span) / 2;
  const int X0 = c - 40;
  MoveTo(c1060, X0, 60, X0 + L60, 80);
  const int X1 = c + L60 + 10;
  QWidget* c1016 = Control(kIdSourceCaption);
  MoveTo(c1016, X0, c1016->y(), X0 + L60 + 20, Bottom(c1016));
  MoveTo(deviceCombo_, X1 - 20, 60, X1 + L59, 60 + deviceCombo_->height());
  // Runs after the device combo got its full width, because it cuts that width down to make room.
  LayoutDeviceExtras(X1 + L59);
  const int X2 = X1 + L59 + 10;
  MoveTo(Control(kIdRefresh), X2, 58, X2 + BW, 82);
  MoveTo(sourceCombo_, X1 - 20, sourceCombo_->y(), X1 + L59, Bottom(sourceCombo_));
  sourceCombo_->setFocus();
  MoveTo(browse_, X2, browse_->y(), X2 + BW, Bottom(browse_));
  // Also stretches the frame downwards when the row needs it, so the frame is given only its left
  // and right edges further down.
  LayoutDirectionRow(X0, X1, L60, L59);
  // A third of the height left for the tables, the fields and the query, each R + 4 high. With H
  // 700 and BH 28, R is 160: tables 172 to 336, fields 336 to 500, query 500 to 664, buttons 668
  // to 696, which leaves 4 pixels below them. Rounding can leave up to 2 more.
  const int R = (H - BH - 192) / 3;
  auto vertical = [](QWidget* w, int top, int bottom) { MoveTo(w, w->x(), top, Right(w), bottom); };
  vertical(tableList_, 172, R + 176);
  vertical(fieldList_, R + 176, 2 * R + 180);
  vertical(queryEdit_, 2 * R + 180, 3 * R + 184);
  for (int id : {kIdFilter, kIdOrder, kIdPreview}) vertical(Control(id), 3 * R + 188, 3 * R + 188 + BH);
  const int T = Right(tableList_);
  QWidget* c1037 = Control(kIdNameCaption);
  // Only the top moves; the bottom stays, with at least one pixel of height kept.
  MoveTo(c1037, X0, 87, X0 + L60 + 20, std::max(87 + 1, Bottom(c1037)));
  MoveTo(saveAs_, X2, 113, X2 + BW, 136);
  MoveTo(send_, X2, 86, X2 + BW, 110);
  QWidget* frame = Control(kIdFrame);
  MoveTo(frame, X0 - 10, frame->y(), X2 + BW + 40, Bottom(frame));
  MoveTo(nameEdit_, X1 - 20, 87, X1 + L59, 109);
  // Starts just right of the dividing line that PaintBands draws at x 250, and below the band that
  // ends at y 168.
  MoveTo(grid_, 251, 172, W - 1, H);
  MoveTo(helpLink3_, W - helpLink3_->width(), helpLink3_->y(), W, Bottom(helpLink3_));
  MoveTo(helpLink2_, W - helpLink2_->width(), 150, W, 168);
  MoveTo(helpLink1_, T - 10, 150, T, 168);
  client_->update();
}

// The edition's own device control (the Windows Mobile device-folder
// button, the Palm user box) sits at the end of the device row, which
// gives up that room, so it lies in the group beside what it belongs to and
// under nothing.
void CTavrinDlg::LayoutDeviceExtras(int rowRight) {
  QWidget* extra = nullptr;
  int width = 0;
  // isHidden tells whether the control itself was hidden. isVisible would be false for both
  // controls during the first layout, when the window is not on the screen yet.
  if (!userCombo_->isHidden()) {
    extra = userCombo_;
    width = userTemplateWidth_;
  } else if (!Control(kIdDeviceFolder)->isHidden()) {
    extra = Control(kIdDeviceFolder);
    // At least as wide as it is tall, or wide enough for the dots with 16 pixels to spare.
    width = std::max(extra->sizeHint().height(), extra->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
  }
  if (extra == nullptr) return;
  const int left = rowRight - width;
  // Leaves a gap of 6 pixels and at least 40 pixels of combo. With rowRight 610 and an extra 130
  // wide, left is 480 and the combo ends at 474.
  MoveTo(deviceCombo_, deviceCombo_->x(), deviceCombo_->y(), std::max(deviceCombo_->x() + 40, left - 6),
         Bottom(deviceCombo_));
  MoveTo(extra, left, deviceCombo_->y(), rowRight, deviceCombo_->y() + std::max(deviceCombo_->height(), extra->height()));
}

// The caption column is as wide as the widest caption it can show (both
// directions' texts) in the font the program really has, and never
// narrower than the template's.
void CTavrinDlg::FitCaptionColumn() {
  auto widthOf = [](const QWidget* caption, const char* text) {
    return caption->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 4;
  };
  QWidget* device = Control(kIdDeviceCaption);
  // The converted text lives only until the end of this statement, so the pointer must not be
  // stored in a variable and measured later.
  int column = std::max(deviceCaptionWidth_, widthOf(device, device->property("text").toString().toUtf8().constData()));
  // Captions 1016 and 1037 are 20 pixels wider than the column.
  for (int id : {kIdSourceCaption, kIdNameCaption}) {
    const QWidget* caption = Control(id);
    // The layout gives these captions L60 + 20, so a text that needs 134 pixels asks for a column
    // of 114.
    for (const char* text : {kSourceCaptionDesktop, kSourceCaptionHandheld, kNameCaptionDesktop, kNameCaptionHandheld})
      column = std::max(column, widthOf(caption, text) - 20);
    // The text now shown came from the resources and may differ from the four constants, so it is
    // measured too.
    column = std::max(column, widthOf(caption, caption->property("text").toString().toUtf8().constData()) - 20);
  }
  deviceCaptionWidth_ = column;
}

void CTavrinDlg::PaintBands(QPainter& painter) {
  if (isMinimized()) return;
  // The size of the last accepted layout, not the widget's current one.
  const int W = clientRect_.width();
  const int H = clientRect_.height();
  painter.setFont(TheApp().uiFont);
  painter.setPen(Qt::black);
  auto band = [&](const QRect& r, uint16_t id) {
    painter.fillRect(r, kBandColour);
    painter.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(Res(id)));
  };
  band(QRect(0, 0, W, 18), 201);
  band(QRect(0, 150, 250, 18), 202);
  band(QRect(250, 150, std::max(0, W - 250), 18), 204);
  painter.drawLine(0, 150, W, 150);
  // Divides the left column from the preview, from the top of the bands to the bottom of the
  // client area.
  painter.drawLine(250, 150, 250, H);
}

// ---------------------------------------------------------------------------
// Keys, closing, help
// ---------------------------------------------------------------------------

void CTavrinDlg::keyPressEvent(QKeyEvent* event) {
  // Sees only the keys that the focused control did not use. Return in the query box starts a new
  // line there and does not run Preview.
  switch (event->key()) {
    case Qt::Key_Escape:
      event->accept();  // never closes the window
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      Preview();
      return;
    case Qt::Key_F1:
      event->accept();
      OnHelp();
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}

void CTavrinDlg::closeEvent(QCloseEvent* event) {
  if (autoProxy_) {
    // Refusing the event keeps the window and its state alive for the proxy; closed is not sent in
    // this case.
    event->ignore();
    hide();
    return;
  }
  event->accept();
  emit closed();
}

// Kinds 0 and 1 belong to the top and left links; the right link's text depends on the edition.
int CTavrinDlg::RightHelpKind() const {
  switch (TheApp().context.edition) {
    case kEditionWindowsMobile: return 2;
    case kEditionPalm: return 4;
    case kEditionNokia: return 5;
    case kEditionFileOnly: return 7;
    case kEditionBlackBerry: return 8;
    default: return -1;  // no text
  }
}

void CTavrinDlg::ShowHelpTip(int kind) {
  // Lives on the stack, so a replacement for runDialog must be done with the dialog when it
  // returns.
  CHelpTipDlg tip(kind, this);
  RunDialog(tip);
}

void CTavrinDlg::OnHelp() {
  const std::string guide = JoinPath(TheApp().context.workingFolder, PlatformFileName("UserGuide.chm"));
  // The result is ignored: a guide that does not open brings no message from here.
  if (openDocument) openDocument(guide);
}

void CTavrinDlg::OnAbout() {
  QDialog about(this);
  QFont font = TemplateFont(8, "MS Sans Serif");
  about.setFont(font);
  const CDialogUnits u(font);
  MakeFixedSizeDialog(about, u.Size(235, 55));
  about.setWindowTitle(QString::fromStdString(Res(21) + " " + ReadEditionShortName(TheApp().context.workingFolder)));
  auto* icon = new QLabel(&about);
  icon->setPixmap(AppIcon().pixmap(32, 32));
  icon->setGeometry(u.Rect(11, 17, 20, 20));
  auto* text = new QLabel(QString::fromLatin1(kAboutVersionText), &about);
  // Follows the naming of Register, but the label is not in the map, so Control does not find it.
  text->setObjectName(QStringLiteral("c1035"));
  text->setGeometry(u.Rect(40, 10, 119, 8));
  auto* ok = new QPushButton(QString::fromStdString(Res(10)), &about);
  ok->setGeometry(u.Rect(178, 7, 50, 14));
  // Makes Enter press OK, which ends the dialog through accept.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
  RunDialog(about);
}

}  // namespace tavrin
