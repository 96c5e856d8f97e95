#pragma once
// Asks how an Excel workbook is to be read: through the ODBC driver (0) or
// through the spreadsheet application (1, preselected).
#include <QDialog>

class QRadioButton;

namespace tavrin {

class CExcelAccessDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CExcelAccessDlg(QWidget* parent = nullptr);

  int32_t choice = 1;

  QRadioButton* OdbcChoice() const { return odbc_; }
  QRadioButton* AutomationChoice() const { return automation_; }

  void accept() override;

 private:
  QRadioButton* odbc_ = nullptr;
  QRadioButton* automation_ = nullptr;
};

}  // namespace tavrin
