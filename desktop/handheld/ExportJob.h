#pragma once
// A saved export ("job"): a small INI file with one [job] section that says
// where the rows come from, how the database is named and where it goes,
// so that the same export can run again without the window.
//
//   [job]
//   source = /data/prices.dbf        a file, or dsn:NAME for a named data source
//   table = prices                   the table (composed as the main window does), and/or
//   sql = Select * from "prices"     the query as typed (filter and order are part of it)
//   name = Prices                    the database name
//   edition = 2                      0 to 4
//   output = /data/Prices.pdb        the file to write, and/or
//   device = 356                     the handheld to send to (as send picks it)
//   user = shop                      the login user; the password is never stored
//   check = yes                      read the file back and compare (yes or no)
//
// Lines starting with '#' or ';' are comments. A value may be written in
// double quotes, with \" \\ \n \r \t inside, to keep spaces at its ends or
// hold a line break. A job file comes from anywhere: every key is checked,
// an unknown key, a second [job] section, a key outside it or a control
// character is refused with its line number.
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

struct ExportJob {
  std::string source;
  std::optional<std::string> table;
  std::optional<std::string> sql;
  std::optional<std::string> name;
  std::optional<uint8_t> edition;
  std::optional<std::string> output;
  std::optional<std::string> device;
  std::optional<std::string> user;
  bool check = false;
};

// Largest job file read.
inline constexpr size_t kMaxJobFileBytes = 1 << 20;

// Parses the text of a job file. False with the reason ("line 4: unknown
// key 'colour'") in error.
bool ParseExportJob(const std::string& text, ExportJob& job, std::string& error);
// Reads and parses the job file at path.
bool ReadExportJob(const std::string& path, ExportJob& job, std::string& error);

// The text of a job file for job (quoting what needs it), with comments
// saying what each key is; commentedDevice, when given, is written as a
// commented-out device line for the user to enable.
std::string FormatExportJob(const ExportJob& job, const std::optional<std::string>& commentedDevice = {});
// Writes it atomically (mode 0600). False with the reason in error.
bool WriteExportJob(const std::string& path, const ExportJob& job, const std::optional<std::string>& commentedDevice,
                    std::string& error);

}  // namespace tavrin
