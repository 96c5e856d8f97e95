// Main window: the field list, the filter and sort order, Preview and
// sorting by a click on a column header of the preview.
#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <algorithm>

#include "desktop/app/FilterDlg.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/db/TableReader.h"
#include "platform/Prompt.h"

namespace tavrin {

namespace {
// Each entry of filter is one packed condition, and values[i] is the comparison text of filter[i],
// so the two lists must keep the same order.
QueryConditions ConditionsOf(const std::vector<uint32_t>& filter, const std::vector<std::string>& values,
                             const std::vector<uint32_t>& order) {
  QueryConditions conditions;
  for (uint32_t packed : filter) conditions.conditions.push_back(FilterCondition{packed});
  conditions.values = values;
  // Gives every condition exactly one value: three conditions with two values get an empty third
  // one, and surplus values are dropped.
  conditions.values.resize(conditions.conditions.size());
  for (uint32_t packed : order) conditions.sortKeys.push_back(SortKey{packed});
  return conditions;
}

// The query check of Preview: without its white space (of every kind:
// spaces, tabs, line breaks, no-break spaces) and in upper case the text
// must begin with SELECT.
bool BeginsWithSelect(const QString& text) {
  // The white space goes from the whole text, not just its start, so "\n Select * from T" is
  // compared as "Select*fromT".
  QString compact;
  for (const QChar ch : text)
    if (!ch.isSpace()) compact += ch;
  return compact.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive);
}

// The query as the driver gets it: leading white space dropped, since not
// every engine takes a no-break space or a form feed before the keyword.
std::string WithoutLeadingSpace(const QString& text) {
  // Text made of white space alone runs first up to text.size(), and mid() then yields an empty
  // string.
  qsizetype first = 0;
  while (first < text.size() && text[first].isSpace()) ++first;
  return text.mid(first).toStdString();
}
}  // namespace

std::string CTavrinDlg::AppendWhereAndOrder(std::string query) const {
  // The tavrin:: prefix is needed: inside the class the plain name finds this member, which hides
  // the free function. The query came in by value, so the caller's string stays as it was.
  tavrin::AppendWhereAndOrder(query, selectedFields_, ConditionsOf(filterEntries_, filterValues_, orderEntries_));
  return query;
}

// Appends to selectedFields_ without clearing it, so the caller must have run ClearFieldsAndQuery
// first. Row i of the list and selectedFields_[i] then describe the same field, which ComposeQuery
// relies on.
void CTavrinDlg::FillFieldList() {
  CTavrinApp& app = TheApp();
  fieldList_->clear();
  fieldList_->setColumnCount(2);
  fieldList_->setHeaderLabels({QString::fromStdString(Res(312)), QString::fromStdString(Res(313))});
  fieldList_->header()->resizeSection(0, 150);
  fieldList_->header()->resizeSection(1, 65);
  fieldList_->setHeaderHidden(false);
  const std::vector<std::string> tables = TickedTables();
  const NameQuoting quoting = NameQuotingOf(app.odbcConnection);
  for (const std::string& table : tables) {
    for (const auto& [column, sqlType] : app.ListColumns(table)) {
      const std::string queryName = FieldQueryName(table, column, static_cast<int>(tables.size()), quoting);
      auto* item = new QTreeWidgetItem(
          fieldList_, {QString::fromStdString(queryName), QString::fromStdString(GetSqlTypeName(sqlType))});
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, Qt::Checked);
      selectedFields_.push_back(queryName);
    }
  }
}

// Rebuilds the query from the ticks in both lists plus the stored filter and order. The result
// replaces the text in the edit box, including anything typed there by hand.
void CTavrinDlg::ComposeQuery() {
  std::vector<TableChoice> tables;
  for (int row = 0; row < tableList_->topLevelItemCount(); ++row)
    tables.push_back({tableList_->topLevelItem(row)->text(0).toStdString(), tableList_->Ticked(row)});
  std::vector<FieldChoice> fields;
  // The name comes from selectedFields_ by row number. A row beyond its end gets an empty name
  // instead of reading past the vector.
  for (int row = 0; row < fieldList_->topLevelItemCount(); ++row)
    fields.push_back({row < static_cast<int>(selectedFields_.size()) ? selectedFields_[row] : std::string(),
                      fieldList_->Ticked(row)});
  const std::string query =
      tavrin::ComposeQuery(tables, fields, selectedFields_, ConditionsOf(filterEntries_, filterValues_, orderEntries_),
                           NameQuotingOf(TheApp().odbcConnection));
  queryEdit_->setPlainText(QString::fromStdString(query));
}

// Ends both pending delays, the one from a click on a field and the one from a column header, so
// that one rebuild serves both. ComposeQuery must come before Preview, which reads the query back
// from the edit box.
void CTavrinDlg::OnFieldSelectionChanged() {
  timer5002_.stop();
  timer6000_.stop();
  ComposeQuery();
  Preview();
}

void CTavrinDlg::RunFilterDialog(bool orderMode) {
  if (selectedFields_.empty()) {
    ShowInformation(Res(1005, true), kProgramCaption);
    return;
  }
  // Nothing is copied back after the dialog: ComposeQuery reads the same member lists that are
  // handed over here. Sort keys have no comparison values, hence the null pointer.
  CFilterDlg dialog(orderMode ? CFilterDlg::Mode::SortKeys : CFilterDlg::Mode::Conditions, selectedFields_,
                    orderMode ? orderEntries_ : filterEntries_, orderMode ? nullptr : &filterValues_, this);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  ComposeQuery();
  Preview();
}

void CTavrinDlg::OnFilter() { RunFilterDialog(false); }
void CTavrinDlg::OnOrder() { RunFilterDialog(true); }

// Runs the text in the edit box and shows the result in the grid. Each path that ends without a
// fetched result detaches the grid, so rows of an earlier query do not stay beside a text they do
// not belong to.
void CTavrinDlg::Preview() {
  CTavrinApp& app = TheApp();
  const QString typed = queryEdit_->toPlainText();
  const std::string text = app.sourceIsExcel ? typed.toStdString() : WithoutLeadingSpace(typed);
  app.context.currentSql = text;
  // Tests the text as typed, before any trimming. A single blank is therefore not empty, and for a
  // database source it gets message 1006 from the SELECT check instead of 1007.
  if (typed.isEmpty()) {
    ShowInformation(Res(1007, true), kProgramCaption);
    DetachGrid();
    return;
  }
  // For a workbook the text is a sheet name, not SQL, so it is neither trimmed nor checked for
  // SELECT.
  if (!app.sourceIsExcel && !BeginsWithSelect(typed)) {
    ShowInformation(Res(1006, true), kProgramCaption);
    DetachGrid();
    return;
  }
  if (!app.sourceOpen) {
    DetachGrid();
    return;
  }
  std::string errorText;
  if (app.FetchContents(text, &errorText)) {
    grid_->SetReader(app.GetActiveReader());
  } else {
    DetachGrid();
    ShowError(errorText, kProgramCaption);
  }
}

// Makes the clicked column the sole sort key and reverses it on a repeated click. Only
// orderEntries_ changes here; the query text is left to the rebuild after the delay.
void CTavrinDlg::OnGridHeaderClicked(int gridColumn) {
  CTavrinApp& app = TheApp();
  if (app.context.restoreDialogOpen || app.sourceIsExcel) return;
  CTableReader* reader = grid_->Reader();
  if (!reader || gridColumn < 1) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Grid column 0 holds no field, so grid column 1 is column 0 of the reader.
  const int16_t column = static_cast<int16_t>(gridColumn - 1);
  const std::string name = reader->GetColumnName(column);
  const auto found = std::find_if(selectedFields_.begin(), selectedFields_.end(),
                                  [&](const std::string& field) { return field.find(name) != std::string::npos; });
  if (found != selectedFields_.end() && reader->GetColumnType(column) != 0) {
    const auto field = static_cast<int16_t>(found - selectedFields_.begin());
    // Clicking field 2 gives direction 0, a second click direction 1, a third 0 again. If several
    // keys were set, or another field, the click starts over with direction 0.
    const bool reverse = orderEntries_.size() == 1 && SortKey{orderEntries_[0]}.Field() == field &&
                         SortKey{orderEntries_[0]}.Direction() == 0;
    orderEntries_ = {SortKey::Make(reverse ? 1 : 0, field).packed};
  }
  QApplication::restoreOverrideCursor();
  // Starting a running timer begins its 500 ms again, so quick clicks lead to one rebuild with the
  // last order.
  timer6000_.start(500);
}

}  // namespace tavrin
