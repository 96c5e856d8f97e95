#pragma once
// Edits the filter conditions or the sort keys of the main window's query.
// Each row is one condition (conjunction, field, comparison, value) or one
// sort key (direction, field); unticked rows are dropped on OK.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QPushButton;

namespace tavrin {

class CEditableListCtrl;

class CFilterDlg : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { Conditions, SortKeys };

  // entries: packed conditions or sort keys; values: the condition values
  // (conditions only, may be null for sort keys). Both are replaced on OK.
  CFilterDlg(Mode mode, const std::vector<std::string>& fieldNames, std::vector<uint32_t>& entries,
             std::vector<std::string>* values, QWidget* parent = nullptr);

  CEditableListCtrl* List() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* HelpButton() const { return help_; }
  QPushButton* OkButton() const { return ok_; }

  void accept() override;

 private:
  void AddEmptyRow();
  QStringList RowTexts(uint32_t value, const std::string& valueText, bool firstRow) const;

  Mode mode_;
  const std::vector<std::string>& fieldNames_;
  std::vector<uint32_t>& entries_;
  std::vector<std::string>* values_;
  CEditableListCtrl* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace tavrin
