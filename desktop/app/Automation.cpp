/*
 * Lets other programs reach the window over the D-Bus session bus. One part recognises a start for
 * automation and writes the service file through which the bus can launch the program. The server
 * part publishes an object and holds one proxy per client, keyed by the client's bus name. A proxy
 * goes when its client calls Release or leaves the bus; both paths end in Forget.
 */
#include "desktop/app/Automation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "desktop/app/TavrinDlg.h"

namespace tavrin {

bool IsAutomationStart(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    std::string lower;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII text.
    for (char ch : argument) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "-embedding" || lower == "/embedding" || lower == "-automation" || lower == "/automation" ||
        lower == "--automation")
      return true;
  }
  return false;
}

std::string AutomationRegistrationPath() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return (data + "/dbus-1/services/" + kAutomationService + ".service").toStdString();
}

bool WriteAutomationRegistration(const std::string& programPath) {
  const QString path = QString::fromStdString(AutomationRegistrationPath());
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // The bus splits Exec like a shell: quote the program and escape what a
  // double-quoted text treats specially.
  QString program = QString::fromStdString(programPath);
  // Backslashes must be doubled first. A quote then becomes \", whereas the other order would
  // double that new backslash and let the quote end the text early.
  program.replace("\\", "\\\\").replace("\"", "\\\"");
  const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\" -Automation\n")
                           .arg(QString::fromLatin1(kAutomationService), program);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The count is compared in UTF-8 bytes, since a path with non-ASCII characters has more bytes
  // than characters.
  return file.write(text.toUtf8()) == text.toUtf8().size();
}

CAutomationServer::CAutomationServer(CTavrinDlg* window, QObject* parent) : QObject(parent), window_(window) {}

CAutomationServer::~CAutomationServer() {
  proxies_.clear();
  if (registered_) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kAutomationPath);
    bus.unregisterService(kAutomationService);
  }
}

bool CAutomationServer::Register() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // The object is registered before the name, so a client that sees the name appear finds the
  // object in place. If the name is refused, the object is withdrawn again.
  if (!bus.registerObject(kAutomationPath, this, QDBusConnection::ExportScriptableSlots)) return false;
  if (!bus.registerService(kAutomationService)) {
    bus.unregisterObject(kAutomationPath);
    return false;
  }
  watcher_ = new QDBusServiceWatcher(this);
  watcher_->setConnection(bus);
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &CAutomationServer::Forget);
  registered_ = true;
  return true;
}

// A call that did not come over D-Bus uses the empty name as its key and is not watched. Repeated
// calls by one client keep its first proxy, so a single Release undoes them all.
void CAutomationServer::Create() {
  const QString client = calledFromDBus() ? message().service() : QString();
  if (proxies_.count(client)) return;
  proxies_[client] = std::make_unique<CTavrinDlgAutoProxy>(window_);
  if (watcher_ && !client.isEmpty()) watcher_->addWatchedService(client);
}

void CAutomationServer::Release() { Forget(calledFromDBus() ? message().service() : QString()); }

// Erasing an unknown name does nothing, so a client that releases and then disconnects causes no
// harm.
void CAutomationServer::Forget(const QString& client) {
  proxies_.erase(client);
  if (watcher_ && !client.isEmpty()) watcher_->removeWatchedService(client);
  // Another client may still hold the object: it attaches again.
  if (!proxies_.empty() && window_ && !window_->Proxy()) window_->AttachProxy(proxies_.begin()->second.get());
}

}  // namespace tavrin
