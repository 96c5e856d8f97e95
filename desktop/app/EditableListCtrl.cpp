/*
 * Shows rows of conditions or sort keys and lets the user edit a cell through a child widget laid
 * over it. A press on a cell only highlights it; a second press there, or F2, goes to BeginEdit,
 * which creates a combo box or a line edit on the viewport. Losing the focus is what ends an edit:
 * the editor emits closed once, and the connected lambda hands the result to EndEdit, which
 * updates the cell text and the packed row value. CloseEditor forces that same path, so it must
 * run before anything reads a row that may still be under edit.
 */
#include "desktop/app/EditableListCtrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <qdrawutil.h>

#include "desktop/app/TavrinApp.h"

namespace tavrin {

namespace {
constexpr int kComboDropHeight = 100;
}  // namespace

// The fields occupy separate bits, so a plain OR joins them: firstChoice 1, comparison 2 and field
// 3 give 0x00030201. RowFirstChoice, RowComparison and RowField take them apart again.
uint32_t PackRowValue(uint8_t firstChoice, uint8_t comparison, uint16_t field) {
  return static_cast<uint32_t>(firstChoice) | (static_cast<uint32_t>(comparison) << 8) |
         (static_cast<uint32_t>(field) << 16);
}

// The position in this vector is the code kept in byte 1 of the row value, and also the index in
// the drop-down list. Reordering the texts would change the meaning of stored values.
const std::vector<QString>& ComparisonTexts() {
  static const std::vector<QString> texts = {"=", "<>", "<", ">", "<=", ">="};
  return texts;
}

// Draws the highlighted cell of the focused row as a sunken cell.
class CEditableListCtrl::CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(CEditableListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

  // Rows are as tall as a cell editor in the list's font, so an editor
  // placed over a cell neither spills onto the next row nor cuts its text.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), EditorHeight(list_->font())));
    return size;
  }

  // Qt asks for size hints often and measuring needs two temporary widgets, so the taller of the
  // two heights is kept until the font changes. The cache is mutable because sizeHint is const.
  int EditorHeight(const QFont& font) const {
    if (editorHeight_ == 0 || font != editorFont_) {
      QComboBox combo;
      combo.setFont(font);
      combo.addItem(QStringLiteral("Ag"));
      QLineEdit edit;
      edit.setFont(font);
      editorFont_ = font;
      editorHeight_ = std::max(combo.sizeHint().height(), edit.sizeHint().height());
    }
    return editorHeight_;
  }

  // Takes over only for the cell where the current row meets the highlighted column; other cells
  // get the standard painting. Because the highlight depends on CurrentColumn, which Qt knows
  // nothing of, code that changes the column has to update the viewport itself.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || current.row() != index.row() || index.column() != list_->CurrentColumn() ||
        index.parent().isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QRect cell = option.rect;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (index.column() == 0) {
      // The first column's label lies right of its check box.
      const QRect check =
          list_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list_);
      list_->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &opt, painter, list_);
      if (check.isValid()) cell.setLeft(check.right() + 2);
    }
    const QPalette& pal = option.palette;
    painter->fillRect(cell, pal.color(QPalette::Button));
    // Two spaces' width is kept free on both sides: the text starts one indent in and is elided to
    // the cell width less two indents.
    const int indent = option.fontMetrics.horizontalAdvance(QStringLiteral("  "));
    const QString text =
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, cell.width() - 2 * indent);
    painter->setPen(pal.color(QPalette::ButtonText));
    painter->drawText(cell.adjusted(indent, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    // Outer frame shadow/face, inner frame dark shadow/highlight.
    qDrawShadeRect(painter, cell, pal, true, 1);
    painter->setPen(pal.color(QPalette::Shadow));
    painter->drawLine(cell.topLeft() + QPoint(1, 1), cell.topRight() + QPoint(-1, 1));
    painter->drawLine(cell.topLeft() + QPoint(1, 1), cell.bottomLeft() + QPoint(1, -1));
  }

 private:
  CEditableListCtrl* list_;
  mutable QFont editorFont_;
  mutable int editorHeight_ = 0;
};

// ---------------------------------------------------------------------------
// Cell editors
// ---------------------------------------------------------------------------

CListCellCombo::CListCellCombo(CEditableListCtrl* list, int row_, int column_, const QStringList& entries,
                               int initialSelection_)
    : QComboBox(list->viewport()), row(row_), column(column_), initialSelection(initialSelection_), list_(list) {
  setObjectName(QStringLiteral("cellEditor"));
  addItems(entries);
  // An index outside the entries is skipped, which leaves the combo on the entry it selected by
  // itself when the items were added, or on none if there are no items.
  if (initialSelection_ >= 0 && initialSelection_ < count()) setCurrentIndex(initialSelection_);
  initialText = currentText();
  // Turns the drop height into a number of entries: with a font 16 pixels high an entry counts as
  // 20, so 100 / 20 shows 5. The inner max prevents a division by zero, the outer one keeps at
  // least one entry visible.
  setMaxVisibleItems(std::max(1, kComboDropHeight / std::max(1, fontMetrics().height() + 4)));
}

void CListCellCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Opening the drop-down gives the focus to its list for as long as it is
  // open (first as a popup focus change, then to the list view itself);
  // that is no close. The focus comes back here when the list closes.
  if (event->reason() == Qt::PopupFocusReason || closing_ || PopupHasFocus()) return;
  // Set before the signal, since the handler hides this widget and that can bring another
  // focus-out; closed must not be emitted twice for one edit.
  closing_ = true;
  emit closed();
}

// With no focus widget at all, as when another application becomes active, the answer is false and
// the editor closes.
bool CListCellCombo::PopupHasFocus() const {
  const QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || view() == nullptr) return false;
  const QWidget* popup = view()->window();
  return view()->isVisible() || focus == popup || popup->isAncestorOf(focus);
}

void CListCellCombo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Must be set before CloseEditor, because the closed handler reads it to decide whether to
    // drop the choice.
    cancelled = 1;
    list_->CloseEditor();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    list_->CloseEditor();
    return;
  }
  QComboBox::keyPressEvent(event);
}

CListCellEdit::CListCellEdit(CEditableListCtrl* list, int row_, int column_, const QString& text)
    : QLineEdit(list->viewport()), row(row_), column(column_), initialText(text), list_(list) {
  setObjectName(QStringLiteral("cellEditor"));
  setText(text);
  selectAll();
  // Connected after setText, so the initial text does not trigger a resize; BeginEdit sets the
  // starting geometry later.
  connect(this, &QLineEdit::textChanged, this, &CListCellEdit::GrowToText);
}

// Widens the box while typing but never narrows it, and stops 2 pixels short of the viewport's
// right edge. With x 240, width 80 and a viewport of 400 the limit is 158: text of 100 pixels
// gives 112, text of 300 gives 158.
void CListCellEdit::GrowToText() {
  const int wanted = fontMetrics().horizontalAdvance(text()) + 12;
  const int limit = list_->viewport()->width() - 2 - x();
  if (wanted > width()) resize(std::min(wanted, std::max(width(), limit)), height());
}

void CListCellEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (closing_) return;
  closing_ = true;
  emit closed();
}

void CListCellEdit::keyPressEvent(QKeyEvent* event) {
  // Enter accepts and Escape cancels; neither reaches the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    list_->CloseEditor();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    cancelled = 1;
    list_->CloseEditor();
    return;
  }
  QLineEdit::keyPressEvent(event);
  // QLineEdit ignores keys it has no use for, and an ignored key event goes on to the parent
  // widgets. Accepting it here keeps such keys from acting on the list or the dialog while a cell
  // is open.
  event->accept();
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

CEditableListCtrl::CEditableListCtrl(QWidget* parent) : QTreeWidget(parent) {
  font_ = QFont(QStringLiteral("Tahoma"));
  font_.setPixelSize(13);
  font_.setWeight(QFont::Medium);
  font_.setStyleHint(QFont::SansSerif);
  // A view does not own its delegate; this one is deleted with the list because the list is its
  // QObject parent.
  setItemDelegate(new CellDelegate(this));
}

void CEditableListCtrl::SetUpList() {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  // Qt's built-in item editing is switched off, since BeginEdit opens the editors and the two
  // would compete for the same clicks and F2.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
}

// Passing the list to the item's constructor appends it as the last top-level row and makes the
// list its owner. The check box appears only because a check state is set.
QTreeWidgetItem* CEditableListCtrl::AddRow(const QStringList& texts, uint32_t value) {
  auto* item = new QTreeWidgetItem(this, texts);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  item->setData(0, kRowValueRole, value);
  return item;
}

// A row that does not exist yields 0, which is also the valid value of a row with all codes zero,
// so callers should keep to existing rows.
uint32_t CEditableListCtrl::RowValue(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kRowValueRole).toUInt() : 0;
}

bool CEditableListCtrl::RowTicked(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->checkState(0) == Qt::Checked;
}

// Only the horizontal position is compared, so a press left of the box, or one pixel right of it,
// counts as on it. mousePressEvent uses this to let a tick be changed without opening the editor.
bool CEditableListCtrl::OnCheckIndicator(const QPoint& pos, int column) const {
  if (column != 0) return false;
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return false;
  QStyleOptionViewItem opt;
  opt.initFrom(this);
  opt.rect = visualRect(index);
  opt.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this);
  return pos.x() <= check.right() + 1;
}

// Scrolls by the smallest amount that shows the column. In a viewport of 300, a column from 250 to
// 370 moves by min(250, 70) = 70. One wider than the viewport, from 50 to 450, moves by min(50,
// 150) = 50, so its left edge stays visible. Column -1 does nothing.
void CEditableListCtrl::ScrollColumnIntoView(int column) {
  if (column < 0 || column >= columnCount()) return;
  const int left = header()->sectionViewportPosition(column);
  const int right = left + header()->sectionSize(column);
  QScrollBar* bar = horizontalScrollBar();
  if (left < 0)
    bar->setValue(bar->value() + left);
  else if (right > viewport()->width())
    bar->setValue(bar->value() + std::min(left, right - viewport()->width()));
}

void CEditableListCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  QTreeWidgetItem* item = itemAt(pos);
  const int column = columnAt(pos.x());
  // The old column, and below whether the row was already current, must be noted before they are
  // overwritten here and by the base class. Without them the first press on a cell could not be
  // told from the second.
  const int oldColumn = currentColumn_;
  if (column >= 0) currentColumn_ = header()->visualIndex(column);
  ScrollColumnIntoView(column);
  const bool hadFocus = item && currentItem() == item;
  QTreeWidget::mousePressEvent(event);
  if (item && hadFocus && oldColumn == currentColumn_ && column >= 0 && !OnCheckIndicator(pos, column))
    BeginEdit(indexOfTopLevelItem(item), column);
  viewport()->update();
}

void CEditableListCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      // Left can go as far as -1, which means no highlighted cell; F2 then opens nothing.
      currentColumn_ = std::max(-1, currentColumn_ - 1);
      ScrollColumnIntoView(currentColumn_);
      viewport()->update();
      return;
    case Qt::Key_Right:
      currentColumn_ = std::min(columnCount() - 1, currentColumn_ + 1);
      ScrollColumnIntoView(currentColumn_);
      viewport()->update();
      return;
    case Qt::Key_F2:
      if (currentItem() && currentColumn_ >= 0) BeginEdit(indexOfTopLevelItem(currentItem()), currentColumn_);
      return;
    default:
      QTreeWidget::keyPressEvent(event);
  }
}

void CEditableListCtrl::scrollContentsBy(int dx, int dy) {
  // Scrolling closes an open editor first.
  if (activeEditor_) setFocus();
  QTreeWidget::scrollContentsBy(dx, dy);
}

// An entry's index is what EndEdit receives, so the order here must agree with its decoding.
// Without field names column 1 gives an empty list, as do columns above 2.
QStringList CEditableListCtrl::ChoicesOfColumn(int column) const {
  QStringList entries;
  if (column == 0) {
    if (orderMode_)
      entries << ResourceText(1036) << ResourceText(1037);
    else
      entries << ResourceText(1038) << ResourceText(1039);
  } else if (column == 1) {
    if (fieldNames_)
      for (const std::string& name : *fieldNames_) entries << QString::fromStdString(name);
  } else if (column == 2) {
    for (const QString& text : ComparisonTexts()) entries << text;
  }
  return entries;
}

// Scrolls first and measures afterwards, because scrolling moves the cell. The right side is cut
// at the viewport so the editor does not extend past the visible area.
QRect CEditableListCtrl::CellRect(int row, int column) {
  QTreeWidgetItem* item = topLevelItem(row);
  scrollToItem(item);
  ScrollColumnIntoView(column);
  QRect r = visualRect(indexFromItem(item, column));
  if (r.right() > viewport()->width()) r.setRight(viewport()->width());
  return r;
}

bool CEditableListCtrl::BeginEdit(int row, int column) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item || column < 0 || column >= columnCount()) return false;
  if (!orderMode_ && row == 0 && column == 0) return false;  // the first condition has no conjunction
  // Must come before editedRowValue_ is overwritten: ending the previous edit still needs that
  // row's value. If it is the same row, the value read next already contains the change.
  CloseEditor();
  editedRowValue_ = item->data(0, kRowValueRole).toUInt();
  // Done while activeEditor_ is still null, so the scrolling inside CellRect does not take the new
  // editor for an open one.
  QRect r = CellRect(row, column);
  QWidget* editor = nullptr;
  if (column <= 2) {
    // The direction list shows descending (1036) first and ascending (1037)
    // second, so its index is the reverse of the direction code.
    const int selection = column == 0 ? (orderMode_ ? (RowFirstChoice(editedRowValue_) != 0 ? 0 : 1)
                                                    : RowFirstChoice(editedRowValue_))
                          : column == 1 ? RowField(editedRowValue_)
                                        : RowComparison(editedRowValue_);
    auto* combo = new CListCellCombo(this, row, column, ChoicesOfColumn(column), selection);
    // Leaves the row's check box uncovered.
    if (column == 0) r.adjust(20, 0, 0, 0);
    // A cancelled edit passes no text and index -1, and EndEdit then leaves the cell and the
    // packed value as they were.
    connect(combo, &CListCellCombo::closed, this, [this, combo] {
      const std::optional<QString> text =
          combo->cancelled ? std::nullopt
                           : std::optional<QString>(combo->currentText().isEmpty() && combo->count() > 0
                                                        ? combo->itemText(0)
                                                        : combo->currentText());
      EndEdit(combo->row, combo->column, text, combo->cancelled ? -1 : combo->currentIndex());
    });
    editor = combo;
  } else {
    auto* edit = new CListCellEdit(this, row, column, item->text(column));
    // The value column has no code in the packed value, so the index is -1 here even when the text
    // is accepted.
    connect(edit, &CListCellEdit::closed, this, [this, edit] {
      EndEdit(edit->row, edit->column, edit->cancelled ? std::nullopt : std::optional<QString>(edit->text()), -1);
    });
    editor = edit;
  }
  editor->setFont(font());
  // The editor covers its cell and no more: the rows are made tall enough
  // for an editor (see the delegate's size hint).
  editor->setGeometry(r.x(), r.y(), std::max(r.width(), 20), r.height());
  activeEditor_ = editor;
  editor->show();
  editor->setFocus();
  return true;
}

void CEditableListCtrl::CloseEditor() {
  // In an active window this delivers the focus-out at once, and EndEdit has cleared activeEditor_
  // by the time it is tested again below.
  if (activeEditor_) setFocus();
  // A focus change only arrives through the event loop when the window is
  // not active (offscreen, tests); close explicitly then.
  if (activeEditor_) {
    if (auto* combo = qobject_cast<CListCellCombo*>(activeEditor_.data())) {
      QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
      QApplication::sendEvent(combo, &out);
    } else if (auto* edit = qobject_cast<CListCellEdit*>(activeEditor_.data())) {
      QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
      QApplication::sendEvent(edit, &out);
    }
  }
}

// Replaces only the byte or bytes of the edited column: choosing comparison 5 in 0x00030201 gives
// 0x00030501. cellEdited is emitted after a cancelled edit too, so a receiver cannot take it as
// proof of a change.
void CEditableListCtrl::EndEdit(int row, int column, const std::optional<QString>& text, int selectedIndex) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item) {
    uint32_t value = editedRowValue_;
    if (selectedIndex >= 0) {
      if (column == 0) {
        // Undoes the reversal made in BeginEdit: list index 0 is stored as direction code 1, index
        // 1 as code 0.
        const uint8_t choice = orderMode_ ? (selectedIndex == 0 ? 1 : 0) : static_cast<uint8_t>(selectedIndex);
        value = (value & ~0xFFu) | choice;
      }
      if (column == 1) value = (value & 0xFFFFu) | (static_cast<uint32_t>(static_cast<uint16_t>(selectedIndex)) << 16);
      if (column == 2) value = (value & ~0xFF00u) | (static_cast<uint32_t>(static_cast<uint8_t>(selectedIndex)) << 8);
    }
    if (text) item->setText(column, *text);
    item->setData(0, kRowValueRole, value);
  }
  if (activeEditor_) {
    activeEditor_->hide();
    // This runs inside the editor's own focus or key handler, so deleting it directly would
    // destroy an object whose methods are still on the call stack.
    activeEditor_->deleteLater();
    activeEditor_ = nullptr;
  }
  viewport()->update();
  emit cellEdited(row, column);
}

}  // namespace tavrin
