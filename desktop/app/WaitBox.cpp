/*
 * Shows a small frameless box with a wait cursor, and optionally a progress bar, while a long
 * operation runs. Begin shows the box and sets the cursor, Progress moves the bar, and End undoes
 * both. The box is not modal and draws itself by repaint, so it does not depend on the event loop
 * running meanwhile.
 */
#include "desktop/app/WaitBox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include "desktop/app/DialogUnits.h"
#include "desktop/app/TavrinApp.h"

namespace tavrin {

CWaitBox::CWaitBox(QWidget* owner, bool showProgress)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setModal(false);
  const QFont font = TemplateFont();
  setFont(font);
  const CDialogUnits units(font);
  // Template 137 is 134 x 31 units with the text at 42, 11; the bar adds a
  // row below the text.
  const int height = showProgress ? 44 : 31;
  setFixedSize(units.Size(134, height));
  UseDialogBackground(*this);
  setStyleSheet(QStringLiteral("CWaitBox { border: 1px solid #404040; }"));

  text_ = new QLabel(QStringLiteral("Please wait..."), this);
  text_->setGeometry(units.Rect(42, 11, 65, 8));
  if (showProgress) {
    bar_ = new QProgressBar(this);
    bar_->setGeometry(units.Rect(10, 25, 114, 10));
    // A range of 0 to 0 would make Qt show a busy indicator instead of an empty bar.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setTextVisible(true);
  }
  const QWidget* centreOf = owner ? owner->window() : nullptr;
  const QRect area = centreOf ? centreOf->geometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                  : QRect(0, 0, 800, 600));
  move(area.center() - QPoint(width() / 2, this->height() / 2));
}

// End may run twice, as when the owner has already called it: cursorSet_ keeps the cursor from
// being restored again.
CWaitBox::~CWaitBox() { End(); }

void CWaitBox::Begin() {
  // Qt stacks override cursors, so a second Begin must not push another one that the single
  // restore in End would leave behind.
  if (!cursorSet_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
  }
  show();
  raise();
  repaint();
}

void CWaitBox::Progress(int32_t done, int32_t total) {
  if (!bar_) return;
  // A total of 0 still gives the range 0 to 1. With 5 done of 3 the bar stops at 3, while the
  // label reads "5 / 3".
  bar_->setRange(0, std::max(1, total));
  bar_->setValue(std::clamp(done, 0, std::max(1, total)));
  bar_->setFormat(QStringLiteral("%1 / %2").arg(done).arg(total));
  repaint();
}

void CWaitBox::End() {
  hide();
  if (cursorSet_) {
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }
}

}  // namespace tavrin
