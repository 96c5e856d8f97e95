// The automation object on a private session bus: a client's Create
// attaches a proxy (closing the window then only hides it), Release or the
// client leaving the bus detaches it; the bus's activation entry starts the
// program with the automation switch.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <filesystem>

#include "AppTestSupport.h"
#include "desktop/app/Automation.h"
#include "platform/ProgramStart.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// One bus daemon serves the whole suite, and its address is put into the environment so that
// session-bus users in this process reach it. Each test then makes its own window.
class Automation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string socket = fs::absolute("session-bus").string();
    // A socket file left from an earlier run would end the wait below before the new daemon is
    // listening.
    fs::remove(socket);
    address = "unix:path=" + socket;
    StartRequest request{"dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + address}, {}};
    std::string error;
    ASSERT_TRUE(StartProgram(request, error, &busPid)) << error;
    // Up to 500 waits of 10 ms, so the daemon has about five seconds to create its socket.
    for (int i = 0; i < 500 && !fs::exists(socket); ++i) usleep(10000);
    ASSERT_TRUE(fs::exists(socket)) << "the session bus did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    EnsureApplication();
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus("client");
    // busPid stays 0 if the daemon did not start, and kill with 0 would signal the test's own
    // process group.
    if (busPid > 0) {
      kill(busPid, SIGTERM);
      WaitForProgram(busPid, 5000);
    }
  }

  // The server object lives in this same thread, so a blocking call would keep it from replying.
  // The call is sent asynchronously and WaitUntil runs the events that serve it; an error reply or
  // a timeout gives false.
  static bool Call(QDBusConnection& client, const char* method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kAutomationService, kAutomationPath, kAutomationService, method);
    QDBusPendingCallWatcher watcher(client.asyncCall(call));
    return WaitUntil([&] { return watcher.isFinished(); }) && !watcher.isError();
  }

  static inline pid_t busPid = 0;
  static inline std::string address;
};

TEST_F(Automation, ClientAttachesAndDetachesTheProxy) {
  CAppFixture fx(3);
  bool closed = false;
  QObject::connect(fx.window.get(), &CTavrinDlg::closed, [&] { closed = true; });
  {
    CAutomationServer server(fx.window.get());
    ASSERT_TRUE(server.Register());
    {
      QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(address), "client");
      ASSERT_TRUE(client.isConnected());

      ASSERT_TRUE(Call(client, "Create"));
      EXPECT_NE(fx.window->Proxy(), nullptr);
      fx.window->close();
      EXPECT_FALSE(closed);
      EXPECT_TRUE(fx.window->isHidden());

      ASSERT_TRUE(Call(client, "Release"));
      EXPECT_EQ(fx.window->Proxy(), nullptr);

      // A client that leaves the bus without releasing detaches too.
      ASSERT_TRUE(Call(client, "Create"));
      EXPECT_EQ(server.ClientCount(), 1);
    }
    // A named connection closes once no QDBusConnection object refers to it, so client had to go
    // out of scope first.
    QDBusConnection::disconnectFromBus("client");
    EXPECT_TRUE(WaitUntil([&] { return fx.window->Proxy() == nullptr; }));
  }
  // The earlier close left the window hidden. With the proxy gone, closing must now give the
  // closed signal.
  fx.window->show();
  fx.window->close();
  EXPECT_TRUE(closed);
}

TEST_F(Automation, ActivationEntryAndSwitches) {
  ASSERT_TRUE(WriteAutomationRegistration("/opt/Mobile Tavrin/Tavrin"));
  const std::string path = AutomationRegistrationPath();
  // A result of 0 from rfind at position 0 means the path begins with XDG_DATA_HOME, which must be
  // set.
  EXPECT_EQ(path.rfind(std::getenv("XDG_DATA_HOME"), 0), 0u) << path;
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(),
            "[D-BUS Service]\nName=org.tavrin.Application\nExec=\"/opt/Mobile Tavrin/Tavrin\" -Automation\n");
  // Either word counts, and the leading mark and letter case may vary: "/Automation" and
  // "-automation" both match.
  for (const char* yes : {"-Embedding", "/Automation", "-automation", "--automation"})
    EXPECT_TRUE(IsAutomationStart({"x", yes})) << yes;
  EXPECT_FALSE(IsAutomationStart({}));
  EXPECT_FALSE(IsAutomationStart({"file.mdb"}));
}

}  // namespace
}  // namespace tavrin::test
