#pragma once
// A rounded, draggable popup that shows one of the program's help texts,
// placed on the mouse position. It ends when its "x" link is clicked.
#include <QDialog>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QTimer>

namespace tavrin {

class CHoverLink;

// The built-in text of tip kind 5 (the S60 edition's right-band help).
extern const char* const kNokiaSendHelpText;

// The text of a tip kind; kind 6 and unknown kinds give the empty text.
std::string HelpTipText(int kind);

class CHelpTipDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CHelpTipDlg(int tipKind, QWidget* parent = nullptr);

  int TipKind() const { return tipKind_; }
  const QString& Text() const { return text_; }
  CHoverLink* CloseLink() const { return closeLink_; }
  // Where the text is drawn (client coordinates).
  QRect TextRect() const { return textRect_; }
  // The rounded box that is the tip's visible shape.
  QRect BoxRect() const;
  bool Dragging() const { return dragging_ != 0; }

  static QColor TipColour() { return QColor(255, 255, 224); }
  static QColor OutlineColour() { return QColor(128, 128, 128); }
  static constexpr int kCornerRadius = 10;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void DragStep();

  CHoverLink* closeLink_ = nullptr;
  QRect textRect_;
  QString text_;
  QFont font_;
  uint32_t dragging_ = 0;
  QPoint dragStartCursor_;
  QRect dragStartWindow_;
  QTimer dragTimer_;  // timer 2005
  int tipKind_ = 0;
};

}  // namespace tavrin
