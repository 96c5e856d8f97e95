#include "desktop/app/HelpTipDlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "desktop/app/DialogUnits.h"
#include "desktop/app/HoverLink.h"
#include "desktop/app/TavrinApp.h"

namespace tavrin {

const char* const kNokiaSendHelpText =
    "Use \"Send\" button to transfer selected database to Mobile device if it is connected to your PC and "
    "detected by PC Suite . \n\nUse \"Save As\" button to Save the selected database on your PC. You can "
    "transferred saved .pdb on device later manually .You must transfer this pdb on the path \"C:\\Data\" on "
    "your mobile phone.\n\nUse Device side Tavrin to view the transferred data.";

std::string HelpTipText(int kind) {
  static const uint16_t ids[] = {1024, 1025, 1026, 1027, 1028, 0, 0, 1030, 1031};
  if (kind == 5) return kNokiaSendHelpText;
  if (kind < 0 || kind > 8 || ids[kind] == 0) return {};
  return TheApp().LoadResourceString(ids[kind], true);
}

CHelpTipDlg::CHelpTipDlg(int tipKind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), tipKind_(tipKind) {
  font_ = TheApp().uiFont;
  // The tip is opaque and shaped by its mask: a translucent window shows
  // black wherever it paints nothing when no compositor runs.
  dragTimer_.setInterval(50);
  connect(&dragTimer_, &QTimer::timeout, this, &CHelpTipDlg::DragStep);

  // Template: 143 x 228 dialog units in Arial Black 8, the close link at
  // 130, 1 (11 x 10).
  const CDialogUnits units(TemplateFont(8, "Arial Black"));
  const QSize templateSize = units.Size(143, 228);
  closeLink_ = new CHoverLink(this);
  closeLink_->setGeometry(units.Rect(130, 1, 11, 10));
  closeLink_->SetText(QStringLiteral("x"));
  connect(closeLink_, &CHoverLink::clicked, this, [this] { done(0); });

  text_ = QString::fromStdString(HelpTipText(tipKind_));

  // The height follows the text: word-wrapped in the client width less 40
  // pixels, plus 30 pixels.
  QRect r(QPoint(0, 0), templateSize);
  const QFontMetrics metrics(font_);
  const QRect narrowed(r.left(), r.top(), r.width() - 40, r.height());
  const QRect measured = metrics.boundingRect(narrowed, Qt::TextWordWrap, text_);
  r.setHeight(measured.height() + 30);
  textRect_ = r;

  // The window is the drawn box and nothing more, so no part of it is left
  // unpainted at the edges or corners.
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(BoxRect()).adjusted(0, 0, 1, 1), kCornerRadius, kCornerRadius);
  setMask(QRegion(rounded.toFillPolygon().toPolygon()));
  // The close link lies wholly inside the rounded corner, where it can be
  // seen and clicked (the template's place is partly cut off by the corner).
  const QRect box = BoxRect();
  closeLink_->move(box.right() - kCornerRadius / 2 - closeLink_->width(), box.top() + kCornerRadius / 2);

  // Centred on the mouse, kept on the screen.
  QPoint topLeft = QCursor::pos() - QPoint(r.width() / 2, r.height() / 2);
  if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
    const QRect area = screen->availableGeometry();
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - r.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - r.height())));
  }
  setGeometry(QRect(topLeft, r.size()));
}

QRect CHelpTipDlg::BoxRect() const { return textRect_.adjusted(0, 0, -3, -3); }

void CHelpTipDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TipColour());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font_);
  painter.setPen(OutlineColour());
  painter.setBrush(TipColour());
  painter.drawRoundedRect(QRectF(BoxRect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  painter.setPen(QColor(55, 55, 55));
  painter.drawText(textRect_.adjusted(15, 15, -15, 0), Qt::TextWordWrap, text_);
}

void CHelpTipDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
  // The window that takes the press gets the moves and the release until
  // the button goes up; no explicit grab, which would also take the
  // release from the close link.
  event->accept();
  dragging_ = 1;
  dragStartCursor_ = event->globalPosition().toPoint();
  dragStartWindow_ = geometry();
  dragTimer_.start();
}

void CHelpTipDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QDialog::mouseReleaseEvent(event);
  dragTimer_.stop();
  dragging_ = 0;
}

void CHelpTipDlg::DragStep() {
  if (!dragging_) return;
  const QPoint offset = QCursor::pos() - dragStartCursor_;
  if (offset.isNull()) return;
  move(dragStartWindow_.topLeft() + offset);
}

}  // namespace tavrin
