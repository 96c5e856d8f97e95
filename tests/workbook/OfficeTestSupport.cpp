/*
 * Makes the workbooks that tests of the real office open. Spreadsheet markup is put together in
 * memory, written into a freshly emptied work folder and turned into .xls by a run of the office's
 * converter; TypedWorkbookXls chains these steps and keeps the resulting path for the process.
 * Writing, copying and converting report failure as false and TypedWorkbookXls as an empty path,
 * so callers have to check. CEnvGuard stands apart from this chain and changes the environment of
 * the whole process.
 */
#include "tests/workbook/OfficeTestSupport.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ProgramStart.h"
#include "platform/Paths.h"

namespace tavrin::test {
namespace {

// Leaves office:document open, so whatever is appended must close it. Prefixes used in a body have
// to be declared here.
constexpr const char* kFodsHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
)";

// Number cells carry a value but no text, so what is displayed comes from their style: 0.125 in a
// cpct cell goes through NPCT and shows as 12.5%. In "Offset", two repeated empty rows and two
// repeated empty cells push the first text to C3.
constexpr const char* kTypedBody = R"(<office:automatic-styles>
<number:currency-style style:name="NUSD"><number:currency-symbol number:language="en" number:country="US">$</number:currency-symbol><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
<number:percentage-style style:name="NPCT"><number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:date-style style:name="NISO"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:number-style style:name="NGRP"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<style:style style:name="cusd" style:family="table-cell" style:data-style-name="NUSD"/>
<style:style style:name="cpct" style:family="table-cell" style:data-style-name="NPCT"/>
<style:style style:name="ciso" style:family="table-cell" style:data-style-name="NISO"/>
<style:style style:name="cgrp" style:family="table-cell" style:data-style-name="NGRP"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Prices">
<table:table-row><table:table-cell office:value-type="string"><text:p>Item</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Price</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Share</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Day</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Twice</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Big</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Tea, "green"</text:p></table:table-cell><table:table-cell table:style-name="cusd" office:value-type="currency" office:currency="USD" office:value="3.5"/><table:table-cell table:style-name="cpct" office:value-type="percentage" office:value="0.125"/><table:table-cell table:style-name="ciso" office:value-type="date" office:date-value="2026-12-18"/><table:table-cell table:formula="of:=[.B2]*2" office:value-type="float" office:value="7"/><table:table-cell table:style-name="cgrp" office:value-type="float" office:value="1234.5"/></table:table-row>
</table:table>
<table:table table:name="Offset">
<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="3"/></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="2"/><table:table-cell office:value-type="string"><text:p>C3</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="4"/></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="3"/><table:table-cell office:value-type="string"><text:p>D4</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)";

// The argument is inserted as markup, unescaped; several text:p elements become lines of one cell.
std::string TextCell(const std::string& paragraphs) {
  return "<table:table-cell office:value-type=\"string\">" + paragraphs + "</table:table-cell>";
}

}  // namespace

std::string PluginPath() { return TAVRIN_OFFICE_PLUGIN_PATH; }

// Deletes whatever an earlier call with the same name left, so a name belongs to one user at a
// time: asking for "typed" again would remove the workbook TypedWorkbookXls hands out. Errors are
// not reported here; they show up when a file is written into the folder.
std::string WorkFolder(const std::string& name) {
  const std::string folder = JoinPath(CurrentDirectory(), "work/" + name);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool CopyWholeFile(const std::string& from, const std::string& to) {
  std::error_code failed;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failed);
  return !failed;
}

std::string TypedWorkbookFods() { return std::string(kFodsHead) + kTypedBody; }

std::string LongTextsFods() {
  // One long text a row: a record holds at most 65535 bytes.
  std::string rows = "<table:table-row>";
  // The longest text a record keeps whole. With its ending zero it takes 32768 bytes, so a second
  // long text in this row would pass the limit: 8 bytes of offsets + 32768 + 32767 = 65543.
  rows += TextCell("<text:p>" + std::string(32767, 'a') + "</text:p>");
  rows += TextCell("<text:p>a b</text:p><text:p>c</text:p>");
  // The literal is split before the 5 because \xAC5 would be read as a single hex escape.
  rows += TextCell("<text:p>Caf\xC3\xA9 \xE2\x82\xAC" "5</text:p>");
  // A Greek capital omega, which Windows-1252 lacks, so a record shows '?' for it.
  rows += TextCell("<text:p>\xCE\xA9</text:p>");
  rows += "</table:table-row><table:table-row>";
  // One character over the limit, to reach the cut to 32766.
  rows += TextCell("<text:p>" + std::string(32768, 'b') + "</text:p>");
  rows += "</table:table-row>";
  return std::string(kFodsHead) + "<office:body><office:spreadsheet><table:table table:name=\"Long\">" + rows +
         "</table:table></office:spreadsheet></office:body></office:document>\n";
}

// One converter run handles all sources and writes into the folder of the first, so they must
// share that folder. An empty list succeeds and leaves the output list untouched.
bool ConvertToXls(const std::vector<std::string>& sources, std::vector<std::string>& converted, std::string& error) {
  if (sources.empty()) return true;
  const std::string folder = std::filesystem::path(sources.front()).parent_path().string();
  StartRequest request;
  request.program = TAVRIN_OFFICE_LAUNCHER;
  request.arguments = {"-env:UserInstallation=file://" + folder + "/convert-profile",
                       "--headless",
                       "--norestore",
                       "--convert-to",
                       "xls",
                       "--outdir",
                       folder};
  request.arguments.insert(request.arguments.end(), sources.begin(), sources.end());
  pid_t pid = 0;
  if (!StartProgram(request, error, &pid)) return false;
  const std::optional<int> code = WaitForProgram(pid, 120000);
  if (!code) {
    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise remain as a zombie.
    WaitForProgram(pid, -1);
    error = "the office converter did not finish";
    return false;
  }
  converted.clear();
  for (const std::string& source : sources) {
    const std::string xls = std::filesystem::path(source).replace_extension(".xls").string();
    // Success is judged by the file, not the exit code, which only goes into the message.
    if (!std::filesystem::exists(xls)) {
      error = "the office converter made no " + xls + " (exit code " + std::to_string(*code) + ")";
      return false;
    }
    converted.push_back(xls);
  }
  return true;
}

const std::string& TypedWorkbookXls() {
  // Runs on the first call only. A failure is kept too: later calls return the same empty path
  // without trying again.
  static const std::string path = [] {
    const std::string folder = WorkFolder("typed");
    const std::string fods = folder + "/typed.fods";
    std::vector<std::string> converted;
    std::string error;
    if (!WriteTextFile(fods, TypedWorkbookFods()) || !ConvertToXls({fods}, converted, error)) return std::string();
    return converted.front();
  }();
  return path;
}

CEnvGuard::CEnvGuard(const char* name, const char* value) : name_(name) {
  const char* previous = getenv(name);
  // Tells a variable that was unset from one set to an empty text, so the destructor can restore
  // either.
  had_ = previous != nullptr;
  // Copied, because the pointer from getenv may not survive the setenv below.
  if (had_) previous_ = previous;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

// Guards for the same name must end in reverse order: an inner de_DE.UTF-8 guard puts back the
// outer C.UTF-8 before the outer one restores the original.
CEnvGuard::~CEnvGuard() {
  if (had_) {
    setenv(name_.c_str(), previous_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace tavrin::test
