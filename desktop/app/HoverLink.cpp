#include "desktop/app/HoverLink.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace tavrin {

CHoverLink::CHoverLink(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
  hoverTimer_.setInterval(100);
  connect(&hoverTimer_, &QTimer::timeout, this, &CHoverLink::CheckCursor);
}

void CHoverLink::SetText(const QString& text) {
  text_ = text;
  update();
}

void CHoverLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(hovered_ ? HoverColour() : RestColour());
  painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, text_);
}

void CHoverLink::mouseMoveEvent(QMouseEvent* event) {
  if (!hovered_) {
    hovered_ = 1;
    setCursor(Qt::PointingHandCursor);
    update();
    hoverTimer_.start();
  }
  QWidget::mouseMoveEvent(event);
}

void CHoverLink::mousePressEvent(QMouseEvent* event) {
  // The press is the link's own: the window under it must not start
  // anything (a drag of the help tip) that would take the release away.
  if (event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CHoverLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QWidget::mouseReleaseEvent(event);
}

void CHoverLink::CheckCursor() {
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  hovered_ = 0;
  hoverTimer_.stop();
  unsetCursor();
  update();
}

}  // namespace tavrin
