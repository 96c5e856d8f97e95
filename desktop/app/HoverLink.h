#pragma once
// A small text link ("?" or "x") that turns blue while the mouse is over it
// and tells its owner when it is clicked. Leaving is noticed by a 100 ms
// check of the cursor position, so a quick move off the link still turns it
// back to its resting colour.
#include <QTimer>
#include <QWidget>

namespace tavrin {

class CHoverLink : public QWidget {
  Q_OBJECT
 public:
  explicit CHoverLink(QWidget* parent = nullptr);

  void SetText(const QString& text);
  QString Text() const { return text_; }
  bool IsHovered() const { return hovered_ != 0; }

  static QColor HoverColour() { return QColor(0, 0, 238); }
  static QColor RestColour() { return QColor(85, 26, 139); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CheckCursor();

  uint32_t hovered_ = 0;
  QString text_ = QStringLiteral("?");
  QTimer hoverTimer_;  // timer 8000
};

}  // namespace tavrin
