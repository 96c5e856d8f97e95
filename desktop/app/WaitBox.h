#pragma once
// The "Please wait..." box shown while a long operation blocks the window:
// a centred pop-up without a title bar, with a bar of the rows written so
// far under the text. It repaints itself on every progress step, as the
// operation keeps the event loop busy.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace tavrin {

class CWaitBox : public QDialog {
  Q_OBJECT
 public:
  // showProgress: with the bar of rows written (generation) or only the text
  // (device refresh).
  explicit CWaitBox(QWidget* owner, bool showProgress = true);
  ~CWaitBox() override;

  void Begin();
  void Progress(int32_t done, int32_t total);
  void End();

  QProgressBar* Bar() const { return bar_; }

 private:
  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
  bool cursorSet_ = false;
};

}  // namespace tavrin
