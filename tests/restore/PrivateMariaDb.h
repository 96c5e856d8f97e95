#pragma once
// A MariaDB server of the test's own, in a folder below its working folder,
// on a unix socket, so a test may kill it without touching the servers the
// other tests share. Database "tavrin", user "tavrin" without a password.
#include <sys/types.h>

#include <string>

namespace tavrin::test {

class CPrivateMariaDb {
 public:
  explicit CPrivateMariaDb(std::string folder) : folder_(std::move(folder)) {}
  ~CPrivateMariaDb() { Stop(); }
  CPrivateMariaDb(const CPrivateMariaDb&) = delete;
  CPrivateMariaDb& operator=(const CPrivateMariaDb&) = delete;

  // Sets the data folder up the first time, starts the server and waits
  // until it answers. Empty on success, else why not.
  std::string Start();
  // Ends the server at once, as a crash or a pulled cable would.
  void Kill();
  // Ends it in order.
  void Stop();

  std::string Socket() const { return folder_ + "/mysql.sock"; }
  pid_t Pid() const { return pid_; }

 private:
  bool Answers() const;

  std::string folder_;
  pid_t pid_ = 0;
};

}  // namespace tavrin::test
