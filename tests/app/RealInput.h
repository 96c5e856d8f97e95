#pragma once
// Real mouse and keyboard input for tests that run on a private X display
// with a window manager (tests/display/run-on-display.sh): xdotool sends
// the events through the X server, so the program sees them as a user's,
// with real focus changes, popups and grabs. Pictures of the screen are
// taken from the display itself, as the user sees it.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavrin::test {

// Runs xdotool with the arguments; true when it succeeded.
bool Xdo(const QStringList& arguments);
// Moves the pointer to a point of a widget (its centre by default) and
// clicks the left button there.
void ClickOn(const QWidget* widget, QPoint local = QPoint(-1, -1));
void PressOn(const QWidget* widget, QPoint local = QPoint(-1, -1));
void MovePointerTo(const QWidget* widget, QPoint local);
void ReleaseButton();
// Key presses as xdotool names them ("Tab", "alt+Down", "space").
void PressKeys(const QString& keys);
// Types text as keystrokes.
void TypeText(const QString& text);
// Makes the window the active one and waits until it is.
bool Activate(QWidget* window);
// Lets the program process the events the X server delivered.
void Settle(int ms = 150);

// The screen as shown, or a part of it in screen pixels.
QImage GrabScreen(const QRect& area = QRect());
// Saves a picture into the build folder's screenshots/.
bool SaveScreenshot(const QImage& picture, const QString& name);

}  // namespace tavrin::test
