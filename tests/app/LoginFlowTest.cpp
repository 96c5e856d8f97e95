// A named data source whose account needs a password: the main window
// shows the login dialog and connects with what the user typed; Cancel ends
// the attempt without a message; a wrong password is reported.
//
// The source is PostgreSQL (psqlODBC): it takes the data source's user when
// the program connects with an empty one and then asks for the password.
// MariaDB's client library logs an empty user in as the operating-system
// user, which is the password-less root of the test server here, so it
// never asks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "AppTestSupport.h"
#include "desktop/app/LoginDlg.h"

namespace tavrin::test {
namespace {

class LoginFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureApplication();
    const char* envDir = std::getenv("TAVRIN_TEST_ENV_DIR");
    ASSERT_NE(envDir, nullptr);
    AddUserDataSource("TavrinLoginDB", {"Driver=PostgreSQL Unicode", "Servername=" + std::string(envDir) + "/servers",
                                        "Port=54329", "Database=tavrin", "Username=tavrin_login"});
    // No user at all: the server refuses the operating-system user's name
    // as a role that does not exist.
    AddUserDataSource("TavrinLoginNoUser", {"Driver=PostgreSQL Unicode",
                                            "Servername=" + std::string(envDir) + "/servers", "Port=54329",
                                            "Database=tavrin"});
    // The table belongs to the database's owner; the login account reads it.
    ASSERT_TRUE(ExecuteOnDataSource("TavrinPostgres",
                                    {"DROP TABLE IF EXISTS app_login_items",
                                     "CREATE TABLE app_login_items (id INT, label VARCHAR(20))",
                                     "INSERT INTO app_login_items VALUES (1, 'one'), (2, 'two')",
                                     "GRANT SELECT ON app_login_items TO tavrin_login"}));
  }
  void SetUp() override { fx = std::make_unique<CAppFixture>(3); }
  void TearDown() override { fx.reset(); }

  void Choose(const char* source = "TavrinLoginDB") {
    auto* combo = fx->Control<QComboBox>(kIdSourceCombo);
    const int index = combo->findText(source);
    ASSERT_GE(index, 0);
    fx->window->OnSourceChosen(index);
  }
  static CModalAnswerer::Handler Type(const char* user, const char* password) {
    return [user, password](QDialog& dialog) {
      auto& login = static_cast<CLoginDlg&>(dialog);
      EXPECT_EQ(login.PasswordEdit()->echoMode(), QLineEdit::Password);
      login.UserNameEdit()->setText(user);
      login.PasswordEdit()->setText(password);
      login.OkButton()->click();
    };
  }
  std::unique_ptr<CAppFixture> fx;
};

TEST_F(LoginFlow, TypedCredentialsConnect) {
  CModalAnswerer answerer({Type("tavrin_login", "tavrin-secret")});
  Choose();
  EXPECT_EQ(answerer.Answered(), 1u);
  ASSERT_TRUE(fx->app.sourceOpen) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_TRUE(fx->prompt.MessageTexts().empty());
  auto* tables = fx->Control<CCheckList>(kIdTableList);
  bool listed = false;
  for (int row = 0; row < tables->topLevelItemCount(); ++row)
    listed = listed || tables->topLevelItem(row)->text(0) == "app_login_items";
  EXPECT_TRUE(listed);
}

TEST_F(LoginFlow, SourceWithoutAUserAsksForALogin) {
  CModalAnswerer answerer({Type("tavrin_login", "tavrin-secret")});
  Choose("TavrinLoginNoUser");
  EXPECT_EQ(answerer.Answered(), 1u) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_TRUE(fx->app.sourceOpen) << testing::PrintToString(fx->prompt.MessageTexts());
}

TEST_F(LoginFlow, CancelEndsWithoutMessage) {
  CModalAnswerer answerer({[](QDialog& dialog) { dialog.reject(); }});
  Choose();
  EXPECT_EQ(answerer.Answered(), 1u);
  EXPECT_FALSE(fx->app.sourceOpen);
  EXPECT_TRUE(fx->prompt.MessageTexts().empty());
}

TEST_F(LoginFlow, WrongPasswordIsReportedOnce) {
  CModalAnswerer answerer({Type("tavrin_login", "wrong")});
  Choose();
  EXPECT_EQ(answerer.Answered(), 1u);
  EXPECT_FALSE(fx->app.sourceOpen);
  ASSERT_EQ(fx->prompt.asked.size(), 1u);
  EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Error);
  EXPECT_NE(fx->prompt.asked[0].text.find("password authentication failed"), std::string::npos) << fx->prompt.asked[0].text;
}

}  // namespace
}  // namespace tavrin::test
