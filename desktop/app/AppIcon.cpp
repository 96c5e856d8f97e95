/*
 * Paints the icon in code at four sizes and keeps the result for later calls, so no image file is
 * needed.
 */
#include "desktop/app/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace tavrin {

namespace {
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates are on a 32-unit grid; at size 64, s is 2 and the 18 by 28 body becomes 36 by 56
  // pixels.
  const qreal s = size / 32.0;
  p.setPen(QPen(QColor(40, 40, 90), 1.5 * s));
  p.setBrush(QColor(60, 70, 140));
  p.drawRoundedRect(QRectF(7 * s, 2 * s, 18 * s, 28 * s), 3 * s, 3 * s);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 224));
  p.drawRect(QRectF(9.5 * s, 5 * s, 13 * s, 18 * s));
  p.setPen(QPen(QColor(120, 120, 200), 1 * s));
  for (int row = 1; row < 5; ++row) p.drawLine(QPointF(9.5 * s, (5 + row * 3.6) * s), QPointF(22.5 * s, (5 + row * 3.6) * s));
  p.drawLine(QPointF(14 * s, 5 * s), QPointF(14 * s, 23 * s));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(213, 228, 250));
  p.drawEllipse(QPointF(16 * s, 26.5 * s), 1.8 * s, 1.8 * s);
  return pixmap;
}
}  // namespace

QIcon AppIcon() {
  // The icon is drawn on the first call, which must come after the QGuiApplication exists because
  // QPixmap needs it.
  static const QIcon icon = [] {
    QIcon result;
    for (int size : {16, 32, 48, 64}) result.addPixmap(DrawIcon(size));
    return result;
  }();
  return icon;
}

}  // namespace tavrin
