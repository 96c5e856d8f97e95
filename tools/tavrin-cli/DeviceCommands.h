#pragma once
// Sending a handheld database to the device of an edition, shared by the
// send command and jobs that name a device.
#include <optional>
#include <string>

#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

// What --edition, --device, --memory, --folder and --user chose.
struct SendChoice {
  std::optional<std::string> edition;
  std::optional<std::string> device;  // a phone, by serial or name
  std::optional<std::string> memory;  // "phone" or "card"
  std::optional<std::string> folder;  // a Windows Mobile folder
  std::optional<std::string> user;    // a Palm user
};

// Empty when the choice can be used; otherwise why not.
std::string CheckSendChoice(const SendChoice& choice);

// The database name stored in the file at path, when it is one a file on a
// handheld may have; empty with the reason in error otherwise.
std::string DatabaseNameOfFile(const std::string& path, std::string& error);

// Sends the file at path as the program's Send sends a database: 0 when it
// reached the handheld's software, 1 (with the message on io) otherwise.
int SendFile(const std::string& path, const SendChoice& choice, CommandIo& io);

}  // namespace tavrin::cli
