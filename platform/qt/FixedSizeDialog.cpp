#include "platform/qt/FixedSizeDialog.h"

#include <QWidget>

namespace tavrin {

void MakeFixedSizeDialog(QWidget& dialog, const QSize& size) {
  dialog.setFixedSize(size);
  // CustomizeWindowHint makes the window system take exactly these hints
  // instead of its defaults for a dialog.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

bool OffersMinimiseOrMaximise(const QWidget& window) {
  const Qt::WindowFlags flags = window.windowFlags();
  return (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) != 0;
}

}  // namespace tavrin
