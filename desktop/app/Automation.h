#pragma once
// The program's automation object, "Tavrin.Application", as a D-Bus service
// on the session bus. It has no methods or properties of its own: a client
// that creates it attaches a proxy to the main window, and while one is
// attached closing the window only hides it. Releasing it (or the client
// leaving the bus) detaches the proxy again.
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace tavrin {

class CTavrinDlg;
class CTavrinDlgAutoProxy;

inline constexpr const char* kAutomationService = "org.tavrin.Application";
inline constexpr const char* kAutomationPath = "/Application";

// The command-line switches of a start by an automation client.
bool IsAutomationStart(const std::vector<std::string>& arguments);

// Writes the session bus's activation entry for the service, so that a
// client's request starts the program with the automation switch:
// $XDG_DATA_HOME/dbus-1/services/org.tavrin.Application.service. True when
// written.
bool WriteAutomationRegistration(const std::string& programPath);
// Where that entry goes.
std::string AutomationRegistrationPath();

class CAutomationServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.tavrin.Application")
 public:
  explicit CAutomationServer(CTavrinDlg* window, QObject* parent = nullptr);
  ~CAutomationServer() override;

  // Registers the object and takes the service name on the session bus;
  // false when there is no session bus or the name is taken.
  bool Register();
  // How many clients hold the object.
  int ClientCount() const { return static_cast<int>(proxies_.size()); }

 public slots:
  Q_SCRIPTABLE void Create();
  Q_SCRIPTABLE void Release();

 private:
  void Forget(const QString& client);

  CTavrinDlg* window_;
  std::map<QString, std::unique_ptr<CTavrinDlgAutoProxy>> proxies_;
  QDBusServiceWatcher* watcher_ = nullptr;
  bool registered_ = false;
};

}  // namespace tavrin
