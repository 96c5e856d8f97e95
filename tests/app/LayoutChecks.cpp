/*
 * Measures a laid-out window and reports its faults as readable lines, so an empty result means
 * nothing was found. The clipping check goes through descendants at any depth, while the overlap
 * check compares only the root's direct children. Both skip controls that are hidden or have no
 * size.
 */
#include "LayoutChecks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace tavrin::test {
namespace {

std::string NameOf(const QWidget& widget) {
  const QVariant id = widget.property("controlId");
  std::string name = widget.metaObject()->className();
  if (id.isValid()) name += " " + std::to_string(id.toInt());
  else if (!widget.objectName().isEmpty()) name += " " + widget.objectName().toStdString();
  return name;
}

std::string Describe(const QWidget& widget, const QString& text, int needed, int has) {
  return NameOf(widget) + " '" + text.toStdString() + "' needs " + std::to_string(needed) + " px, has " +
         std::to_string(has);
}

// Visibility is asked relative to the window, so a layout can be checked before the window itself
// is shown.
bool Shown(const QWidget& widget) { return widget.isVisibleTo(widget.window()) && !widget.size().isEmpty(); }

// The width a push button needs for its text: the text and the frame and
// padding the style draws around a button's label.
int ButtonNeed(const QPushButton& button) {
  return button.fontMetrics().horizontalAdvance(button.text()) + 8;
}

}  // namespace

std::vector<std::string> ClippedTexts(const QWidget& root) {
  std::vector<std::string> found;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!Shown(*widget)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      // Wrapped text has no single width to compare, and a pixmap label shows no text.
      if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) continue;
      const int needed = label->fontMetrics().horizontalAdvance(label->text());
      // An indent of -1 is QLabel's automatic setting and must not add room. With 100 px of
      // contents, margin 2 and indent -1, 96 px are left, so a 97 px text is reported.
      const int has = label->contentsRect().width() - 2 * label->margin() - 2 * std::max(0, label->indent());
      if (needed > has) found.push_back(Describe(*label, label->text(), needed, has));
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      if (button->text().isEmpty()) continue;
      const int needed = ButtonNeed(*button);
      if (needed > button->width()) found.push_back(Describe(*button, button->text(), needed, button->width()));
    } else if (qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget)) {
      const auto* box = static_cast<const QAbstractButton*>(widget);
      // The size hint also covers the indicator and its gap, which the text width alone would
      // miss.
      const int needed = box->sizeHint().width();
      if (needed > box->width()) found.push_back(Describe(*box, box->text(), needed, box->width()));
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      if (group->title().isEmpty()) continue;
      const int needed = group->fontMetrics().horizontalAdvance(group->title()) + 16;
      if (needed > group->width()) found.push_back(Describe(*group, group->title(), needed, group->width()));
    } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
      // The viewport leaves out the frame and a visible vertical scroll bar. Rows scrolled out of
      // view are measured too.
      const int has = list->viewport()->width();
      for (int row = 0; row < list->count(); ++row) {
        const QString text = list->item(row)->text();
        const int needed = list->fontMetrics().horizontalAdvance(text) + 8;
        if (needed > has) found.push_back(Describe(*list, text, needed, has));
      }
    }
  }
  return found;
}

std::vector<std::string> OverlappingControls(const QWidget& root) {
  std::vector<const QWidget*> controls;
  for (const QObject* child : root.children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    // A child window's geometry is in screen coordinates, not the root's, and a group box normally
    // surrounds its controls, so either would give false overlaps.
    if (widget == nullptr || widget->isWindow() || !Shown(*widget) || qobject_cast<const QGroupBox*>(widget)) continue;
    controls.push_back(widget);
  }
  std::vector<std::string> found;
  // Each pair is tested once. Neighbours may touch: 50 px wide controls at x 0 and x 50 do not
  // intersect, but at x 49 the second would.
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j)
      if (controls[i]->geometry().intersects(controls[j]->geometry()))
        found.push_back(NameOf(*controls[i]) + " overlaps " + NameOf(*controls[j]));
  return found;
}

}  // namespace tavrin::test
