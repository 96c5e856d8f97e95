#pragma once
// The preview grid: a view over the active table reader that asks the reader
// for each cell it paints and keeps no copy of the rows. Row heights are
// fixed (sizing rows to their contents would read every row). One fixed row
// holds the column names, one fixed column the row numbers from 1.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <vector>

namespace tavrin {

class CTableReader;

class CReaderTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CReaderTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetReader(CTableReader* reader);
  CTableReader* Reader() const { return reader_; }
  // The reader's column type (bound C type), cached when the reader was set.
  int16_t ColumnType(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  static QColor CellColour() { return QColor(255, 255, 224); }

 private:
  CTableReader* reader_ = nullptr;
  int rows_ = 0;
  std::vector<QString> names_;
  std::vector<int16_t> types_;
};

// Character columns wrap and end in an ellipsis; the others are one line,
// right-aligned, with an ellipsis.
class CPreviewCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class CPreviewGridCtrl : public QTableView {
  Q_OBJECT
 public:
  explicit CPreviewGridCtrl(QWidget* parent = nullptr);

  // None detaches the grid (no cells, no scrolling).
  void SetReader(CTableReader* reader);
  CTableReader* Reader() const { return model_.Reader(); }
  CReaderTableModel& Model() { return model_; }

  void SetBackgroundColour(const QColor& colour);

  // Text of a grid cell counted with the fixed row and column (0, 0 is the
  // empty corner), as the grid shows it.
  QString CellText(int gridRow, int gridColumn);

 signals:
  // A click on the header of grid column c (counted with the fixed column,
  // so the reader's column is c - 1).
  void headerClicked(int gridColumn);

 private:
  CReaderTableModel model_;
  CPreviewCellDelegate delegate_;
};

}  // namespace tavrin
