#pragma once
// A report list whose cells are edited in place, used by the filter and sort
// order dialog. Each row carries a packed 32-bit value as its item data:
// byte 0 the choice of the first column (conjunction or direction), byte 1
// the comparison operator, bytes 2-3 the index of the field. A click on a
// cell of the focused row highlights that cell; a second click on it (or F2)
// opens its editor: a drop-down list for the first three columns, an edit
// box for the value.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

class CEditableListCtrl;

// Item data role of the packed row value.
inline constexpr int kRowValueRole = Qt::UserRole + 1;

uint32_t PackRowValue(uint8_t firstChoice, uint8_t comparison, uint16_t field);
inline uint8_t RowFirstChoice(uint32_t value) { return static_cast<uint8_t>(value & 0xFF); }
inline uint8_t RowComparison(uint32_t value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
inline uint16_t RowField(uint32_t value) { return static_cast<uint16_t>(value >> 16); }

// The six comparison operators of a condition, in their code order.
const std::vector<QString>& ComparisonTexts();

class CListCellCombo : public QComboBox {
  Q_OBJECT
 public:
  CListCellCombo(CEditableListCtrl* list, int row, int column, const QStringList& entries, int initialSelection);

  int row;
  int column;
  QString initialText;
  uint32_t initialSelection;
  uint32_t cancelled = 0;

 signals:
  void closed();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The combo's own drop-down list holds the focus.
  bool PopupHasFocus() const;

  CEditableListCtrl* list_;
  bool closing_ = false;
};

class CListCellEdit : public QLineEdit {
  Q_OBJECT
 public:
  CListCellEdit(CEditableListCtrl* list, int row, int column, const QString& text);

  int row;
  int column;
  QString initialText;
  uint32_t cancelled = 0;

 signals:
  void closed();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void GrowToText();

  CEditableListCtrl* list_;
  bool closing_ = false;
};

class CEditableListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CEditableListCtrl(QWidget* parent = nullptr);

  // Report view with check boxes and full-row selection.
  void SetUpList();
  void SetOrderMode(bool orderMode) { orderMode_ = orderMode ? 1 : 0; }
  bool OrderMode() const { return orderMode_ != 0; }
  void SetFieldNames(const std::vector<std::string>* names) { fieldNames_ = names; }

  // Adds a ticked row with the given texts and packed value.
  QTreeWidgetItem* AddRow(const QStringList& texts, uint32_t value);
  uint32_t RowValue(int row) const;
  bool RowTicked(int row) const;

  // Display position of the highlighted column; -1 for none.
  int CurrentColumn() const { return currentColumn_; }
  // Opens the editor of a cell; false when the cell is not editable.
  bool BeginEdit(int row, int column);
  QWidget* ActiveEditor() const { return activeEditor_; }
  // Closes an open editor, accepting what it holds.
  void CloseEditor();

  // The entries of the drop-down list of a column (0 to 2).
  QStringList ChoicesOfColumn(int column) const;

 signals:
  // A cell's text and the row's value were updated by its editor.
  void cellEdited(int row, int column);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class CListCellCombo;
  friend class CListCellEdit;
  class CellDelegate;

  void EndEdit(int row, int column, const std::optional<QString>& text, int selectedIndex);
  QRect CellRect(int row, int column);
  void ScrollColumnIntoView(int column);
  bool OnCheckIndicator(const QPoint& pos, int column) const;

  int currentColumn_ = -1;
  QPointer<QWidget> activeEditor_;
  uint32_t editedRowValue_ = 0;
  QFont font_;
  uint32_t orderMode_ = 0;
  const std::vector<std::string>* fieldNames_ = nullptr;
};

}  // namespace tavrin
