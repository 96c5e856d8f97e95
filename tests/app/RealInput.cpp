/*
 * Drives the program's widgets by running xdotool for each pointer or key action and reads the
 * result back from the screen. Clicks and presses first move the pointer, mapping widget
 * coordinates to global ones. Input helpers then run the event loop through Settle, because
 * waiting for xdotool blocks without handling Qt events.
 */
#include "RealInput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include "AppTestSupport.h"

namespace tavrin::test {

bool Xdo(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  // Also false when xdotool could not be started; the input helpers ignore this result, so a
  // failure shows only in what the test then checks.
  if (!xdotool.waitForFinished(10000)) return false;
  return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

namespace {
QPoint GlobalPoint(const QWidget* widget, QPoint local) {
  // One negative coordinate is enough to select the centre, so (-5, 10) does not reach a point
  // left of the widget.
  if (local.x() < 0 || local.y() < 0) local = widget->rect().center();
  return widget->mapToGlobal(local);
}
}  // namespace

void MovePointerTo(const QWidget* widget, QPoint local) {
  const QPoint at = GlobalPoint(widget, local);
  // No --sync: it waits for ever when the pointer is already there.
  Xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
  Settle(50);
}

void ClickOn(const QWidget* widget, QPoint local) {
  MovePointerTo(widget, local);
  Xdo({"click", "1"});
  Settle();
}

// The button stays down until ReleaseButton, so pointer moves in between make a drag.
void PressOn(const QWidget* widget, QPoint local) {
  MovePointerTo(widget, local);
  Xdo({"mousedown", "1"});
  Settle();
}

void ReleaseButton() {
  Xdo({"mouseup", "1"});
  Settle();
}

void PressKeys(const QString& keys) {
  Xdo({"key", "--delay", "30", keys});
  Settle();
}

void TypeText(const QString& text) {
  Xdo({"type", "--delay", "20", text});
  Settle();
}

bool Activate(QWidget* window) {
  window->raise();
  window->activateWindow();
  const bool active = WaitUntil([&] { return window->isActiveWindow(); }, 5000);
  Settle();
  return active;
}

void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  // Runs once before the loop so that even Settle(0) handles pending events.
  QApplication::processEvents(QEventLoop::AllEvents, 10);
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QImage GrabScreen(const QRect& area) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect r = area.isNull() ? screen->geometry() : area;
  return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

bool SaveScreenshot(const QImage& picture, const QString& name) {
  QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
  return !picture.isNull() && picture.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/") + name + ".png");
}

}  // namespace tavrin::test
