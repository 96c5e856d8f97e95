#include "desktop/app/DialogUnits.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

namespace tavrin {

namespace {
// MulDiv with rounding to nearest, as dialog-unit conversion does.
int MulDivRound(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}
}  // namespace

CDialogUnits::CDialogUnits(const QFont& dialogFont) {
  const QFontMetrics metrics(dialogFont);
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int width = metrics.horizontalAdvance(letters);
  baseX_ = std::max(1, (width / 26 + 1) / 2);
  baseY_ = std::max(1, metrics.height());
}

int CDialogUnits::X(int units) const { return MulDivRound(units, baseX_, 4); }
int CDialogUnits::Y(int units) const { return MulDivRound(units, baseY_, 8); }

QRect CDialogUnits::Rect(int x, int y, int w, int h) const {
  const int left = X(x);
  const int top = Y(y);
  return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}

void FitToText(QWidget& caption) {
  auto* label = qobject_cast<QLabel*>(&caption);
  if (label == nullptr) return;
  const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 2;
  if (needed > label->width()) label->resize(needed, label->height());
}

QFont TemplateFont(int pointSize, const char* family) {
  QFont font(QString::fromLatin1(family));
  font.setPointSize(pointSize);
  font.setStyleHint(QFont::SansSerif);
  if (QFontInfo(font).family().compare(QString::fromLatin1(family), Qt::CaseInsensitive) == 0) return font;
  // A look-alike is usually wider than the template's font; the window's
  // pixel layout expects the template font's units (Tahoma 8: 6 x 13 at 96
  // dots an inch), so take the largest size that does not exceed them.
  const int wantX = (6 * pointSize + 4) / 8;
  const int wantY = (13 * pointSize + 4) / 8;
  for (int pixels = (pointSize * 4 + 2) / 3; pixels >= 7; --pixels) {
    font.setPixelSize(pixels);
    const CDialogUnits units(font);
    if (units.BaseX() <= wantX && units.BaseY() <= wantY + 1) break;
  }
  return font;
}

}  // namespace tavrin
