/*
 * Shows a table reader's rows in a Qt table view without copying them. Setting a reader resets the
 * model, which caches the row count, column names and column types; cell texts are fetched from
 * the reader each time the view asks. The delegate uses the cached type to decide on wrapping. The
 * model keeps a bare pointer, so the reader must stay alive until another one or null is set, and
 * a changed row count or column set shows only after SetReader runs again.
 */
#include "desktop/app/PreviewGridCtrl.h"

#include <QHeaderView>

#include "desktop/db/TableReader.h"

namespace tavrin {

namespace {
constexpr int16_t kCharacterType = 1;
}

// The reset calls enclose the whole change, so an attached view drops its old indexes and never
// sees new counts with old names. Negative counts become 0: a reader reporting -1 rows gives an
// empty grid.
void CReaderTableModel::SetReader(CTableReader* reader) {
  beginResetModel();
  reader_ = reader;
  names_.clear();
  types_.clear();
  rows_ = 0;
  if (reader_) {
    rows_ = std::max<int32_t>(0, reader_->GetRowCount());
    const int16_t columns = std::max<int16_t>(0, reader_->GetColumnCount());
    for (int16_t c = 0; c < columns; ++c) {
      names_.push_back(QString::fromStdString(reader_->GetColumnName(c)));
      types_.push_back(reader_->GetColumnType(c));
    }
  }
  endResetModel();
}

// An index out of range gives 0, which differs from kCharacterType, so such a column is treated as
// right-aligned and unwrapped.
int16_t CReaderTableModel::ColumnType(int column) const {
  return column >= 0 && column < static_cast<int>(types_.size()) ? types_[column] : 0;
}

// The table is flat: only the invalid root index has rows and columns.
int CReaderTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int CReaderTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant CReaderTableModel::data(const QModelIndex& index, int role) const {
  if (!reader_ || !index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // The row is selected before its value is read; if that fails the cell shows as empty.
      if (!reader_->SelectRow(index.row())) return QString();
      return QString::fromStdString(reader_->GetValueText(index.row(), static_cast<int16_t>(index.column())));
    case Qt::TextAlignmentRole:
      // Texts and numbers share the vertical placement (centred), which
      // leaves room above the line for accents on capitals.
      return ColumnType(index.column()) == kCharacterType ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                          : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      return CellColour();
    default:
      return {};
  }
}

QVariant CReaderTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal)
    return section >= 0 && section < static_cast<int>(names_.size()) ? names_[section] : QString();
  return QString::number(section + 1);
}

void CPreviewCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const auto* model = qobject_cast<const CReaderTableModel*>(index.model());
  option->textElideMode = Qt::ElideRight;
  // With any other model the cast gives null and wrapping is switched off.
  if (model && model->ColumnType(index.column()) == kCharacterType)
    option->features |= QStyleOptionViewItem::WrapText;
  else
    option->features &= ~QStyleOptionViewItem::WrapText;
}

CPreviewGridCtrl::CPreviewGridCtrl(QWidget* parent) : QTableView(parent) {
  setModel(&model_);
  setItemDelegate(&delegate_);
  setWordWrap(true);
  setSortingEnabled(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Tab leaves the grid for the next control instead of walking its cells.
  setTabKeyNavigation(false);
  // Fixed sizes: nothing is measured from the cell contents.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Room for two text lines plus 6 pixels, so a font height of 16 gives rows of 38.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 2 + 6);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setDefaultSectionSize(120);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int logical) { emit headerClicked(logical + 1); });
}

void CPreviewGridCtrl::SetReader(CTableReader* reader) {
  model_.SetReader(reader);
  scrollToTop();
  viewport()->update();
}

// Affects the area around the cells, since the model supplies the cells' own background.
void CPreviewGridCtrl::SetBackgroundColour(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::Base, colour);
  setPalette(p);
}

// Grid cell (3, 2) reads model row 2, column 1.
QString CPreviewGridCtrl::CellText(int gridRow, int gridColumn) {
  if (!model_.Reader() || gridRow < 0 || gridColumn < 0) return {};
  if (gridRow == 0 && gridColumn == 0) return {};
  if (gridRow == 0) return model_.headerData(gridColumn - 1, Qt::Horizontal, Qt::DisplayRole).toString();
  if (gridColumn == 0) return QString::number(gridRow);
  return model_.data(model_.index(gridRow - 1, gridColumn - 1), Qt::DisplayRole).toString();
}

}  // namespace tavrin
