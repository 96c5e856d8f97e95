// A database server that accepts the connection and never answers: the
// connection gives up within its time-outs and says why, for the MySQL
// family (whose drivers ignore the login time-out) and for PostgreSQL.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/OdbcConnection.h"
#include "tests/db/OdbcTestSupport.h"

namespace tavrin {
namespace {

// Listens on a loopback port, accepts every connection and keeps it open
// without sending a byte.
class SilentListener {
 public:
  SilentListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd wait{socket_, POLLIN, 0};
        if (::poll(&wait, 1, 100) == 1) accepted_.push_back(::accept(socket_, nullptr, nullptr));
      }
    });
  }
  ~SilentListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int connection : accepted_) ::close(connection);
    ::close(socket_);
  }
  int Port() const { return port_; }
  size_t Accepted() const { return accepted_.size(); }

 private:
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> accepted_;
  std::thread thread_;
};

TEST(SilentServerTest, ConnectEndsWithinItsTimeOutsAndSaysWhy) {
  SilentListener listener;
  ASSERT_NE(listener.Port(), 0);
  const std::string port = std::to_string(listener.Port());
  test::AddUserDataSource("SilentMariaDB", {"Driver=MariaDB Unicode", "Server=127.0.0.1", "Port=" + port, "User=x"});
  test::AddUserDataSource("SilentMySQL", {"Driver=MySQL ODBC Driver", "Server=127.0.0.1", "Port=" + port, "User=x"});
  test::AddUserDataSource("SilentPostgres",
                          {"Driver=PostgreSQL Unicode", "Servername=127.0.0.1", "Port=" + port, "Database=x", "Username=x"});
  for (const char* source : {"SilentMariaDB", "SilentMySQL", "SilentPostgres"}) {
    CAppContext context;
    COdbcConnection connection(context);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    // Without a bound this call never returns and the test's time-out ends
    // the run.
    EXPECT_EQ(connection.Connect(kOwnDataSourceName, 0, source, "", "", &error), 0) << source;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error.rfind("Failed to connect to database.", 0), 0u) << error;
    EXPECT_NE(error.find("did not answer within 5 seconds"), std::string::npos)
        << source << " (" << seconds << " s): " << error;
  }
  EXPECT_GE(listener.Accepted(), 3u) << "every driver reached the listener";
}

}  // namespace
}  // namespace tavrin
