#pragma once
// Asks for a user name and a password when a source refuses a connection
// for want of a login.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace tavrin {

class CLoginDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CLoginDlg(QWidget* parent = nullptr);

  // Filled from the edits when the dialog is accepted.
  std::string password;
  std::string userName;

  QLineEdit* UserNameEdit() const { return userEdit_; }
  QLineEdit* PasswordEdit() const { return passwordEdit_; }
  QPushButton* OkButton() const { return ok_; }

  void accept() override;

 private:
  QLineEdit* userEdit_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace tavrin
