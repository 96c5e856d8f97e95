#pragma once
// Dialogs whose size is fixed by their template: the window offers neither
// minimise nor maximise (there is nothing to gain from either), only the
// title and the close box.
#include <QSize>

class QWidget;

namespace tavrin {

// Fixes the dialog's size and asks the window system for a frame with a
// title and a close box only. Call before the dialog is first shown.
void MakeFixedSizeDialog(QWidget& dialog, const QSize& size);

// True when the window's flags offer a minimise or a maximise box.
bool OffersMinimiseOrMaximise(const QWidget& window);

}  // namespace tavrin
