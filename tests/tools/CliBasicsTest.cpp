/*
 * Runs the command line tool's commands inside the test process and checks exit code, output and
 * error text. The argument tests call the parser and the help directly, while the dump and string
 * tests first write a small database by hand and then run the command on it through RunCli. Across
 * those runs 0 means success, 1 a file that cannot be opened and 2 a wrong call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "container/File.h"
#include "container/PdbHeader.h"
#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {
namespace {

CommandIo RunCli(const Arguments& arguments, int expectedCode) {
  CommandIo io;
  // The code is checked without stopping, so the output is returned even after a mismatch and the
  // caller's own checks still run.
  EXPECT_EQ(RunCommand(arguments, io), expectedCode) << io.err;
  return io;
}

TEST(CliArguments, GetoptFormsOperandsAndErrors) {
  // The last two numbers are the fewest and the most operands: none is reported as missing, and
  // the third of three as unexpected. An option with 0 for its letter has only the long form, and
  // one with a null value name takes no value.
  const CommandDef command = {"try", {"FILE"}, "", "",
                              {{"table", 't', "NAME", ""}, {"output", 'o', "FILE", ""}, {"raw", 0, nullptr, ""}},
                              1, 2};
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> operands;  // when parsed
    std::string table;
    bool raw;
    std::string error;  // the reason, when refused
  } cases[] = {
      {{"a.dbf", "--table=Orders", "-o", "x.pdb", "--raw"}, {"a.dbf"}, "Orders", true, ""},
      {{"--table", "Orders", "a.dbf"}, {"a.dbf"}, "Orders", false, ""},
      {{"-tOrders", "a.dbf", "b"}, {"a.dbf", "b"}, "Orders", false, ""},
      {{"--tab=Orders", "a.dbf"}, {"a.dbf"}, "Orders", false, ""},           // a unique abbreviation
      {{"-t", "A", "-t", "B", "a.dbf"}, {"a.dbf"}, "B", false, ""},           // the last one counts
      {{"a.dbf", "--", "--raw"}, {"a.dbf", "--raw"}, "", false, ""},          // -- ends the options
      {{"-", "-t", "-"}, {"-"}, "-", false, ""},                              // "-" is an operand and a value
      {{"a.dbf", "--table"}, {}, "", false, "option '--table' needs a value (NAME)"},
      {{"a.dbf", "-t"}, {}, "", false, "option '--table' needs a value (NAME)"},
      {{"a.dbf", "--raw=1"}, {}, "", false, "option '--raw' takes no value"},
      {{"a.dbf", "--bogus=1"}, {}, "", false, "unknown option '--bogus'"},
      {{"a.dbf", "-q"}, {}, "", false, "unknown option '-q'"},
      {{}, {}, "", false, "missing operand"},
      {{"a", "b", "c"}, {}, "", false, "unexpected operand 'c'"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so an option set by one cannot show up in the next.
    ParsedArguments parsed;
    std::string error;
    const bool ok = ParseArguments(c.arguments, command, parsed, error);
    std::string label;
    for (const std::string& argument : c.arguments) label += argument + " ";
    EXPECT_EQ(ok, c.error.empty()) << label << error;
    EXPECT_EQ(error, c.error) << label;
    // A refused line has no parsed values worth checking, only its reason.
    if (!ok) continue;
    EXPECT_EQ(parsed.Positional(), c.operands) << label;
    EXPECT_EQ(parsed.Value("--table").value_or(""), c.table) << label;
    EXPECT_EQ(parsed.Has("--raw"), c.raw) << label;
  }
  ParsedArguments parsed;
  std::string error;
  // The command needs at least one operand, yet a request for help has to pass without any.
  ASSERT_TRUE(ParseArguments({"-h"}, command, parsed, error));
  EXPECT_TRUE(parsed.HelpAsked()) << "help needs no operand";
}

TEST(CliArguments, HelpListsEveryOptionAndMessagesEndTheirLine) {
  const std::string help = CommandHelp(kExportCommand);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(help.rfind("usage: tavrin-cli export SOURCE", 0), 0u) << help;
  for (const OptionDef& option : kExportCommand.options) {
    EXPECT_NE(help.find(std::string("--") + option.longName), std::string::npos) << option.longName;
  }
  CommandIo io;
  io.Error("one");
  io.Error("two\n");
  io.Error("three\nlines\n\n");
  // The program name is put once before each message, not before each of its lines. Line ends at
  // the close are reduced to exactly one, while the break inside the third message stays.
  EXPECT_EQ(io.err, "tavrin-cli: one\ntavrin-cli: two\ntavrin-cli: three\nlines\n");
}

TEST(CliDump, HeaderAndRecordList) {
  const std::string path = std::string(::testing::TempDir()) + "/dump.pdb";
  {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::Mode::Create));
    ASSERT_TRUE(WriteHeader(file, "Orders", 2));
    // Two entries of 8 bytes bring the start of the data to 94. With the 4 bytes written next the
    // file is 98 bytes long, so the second record's offset, 0x1000 or 4096, lies outside it and
    // must be reported as such.
    const unsigned char entries[16] = {0, 0, 0, 94, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0};
    ASSERT_TRUE(file.Write(entries, sizeof entries));
    ASSERT_TRUE(file.Write("abcd", 4));
  }
  const CommandIo io = RunCli({"dump", path}, 0);
  for (const char* line : {"name: Orders\n", "attributes: 0x0008\n", "type: DATA\n", "creator: TVRN\n",
                           "app info offset: 94\n", "records: 2\n", "record 0: offset 94\n",
                           "record 1: offset 4096 (outside the file)\n"}) {
    EXPECT_NE(io.out.find(line), std::string::npos) << line << "\n" << io.out;
  }
  EXPECT_EQ(RunCli({"dump", path + ".missing"}, 1).err,
            "tavrin-cli: " + path + ".missing: cannot be opened as a handheld database\n");
  RunCli({"dump"}, 2);
  RunCli({"nosuchcommand"}, 2);
}

TEST(CliString, PrintsOneTextAndANewline) {
  const std::string folder = ::testing::TempDir();
  const std::string path = folder + "/cli.rs";
  {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::Mode::Create));
    ASSERT_TRUE(WriteHeader(file, "Resources", 1));
    // With a single entry of 8 bytes the data starts 8 bytes earlier than in the dump test, at 86.
    const unsigned char entry[8] = {0, 0, 0, 86, 0, 0, 0, 0};
    ASSERT_TRUE(file.Write(entry, 8));
    // The literal is split because a hex escape takes in every hex digit after it, and the letter
    // a is one. The backslash and n are two separate characters in the record.
    const char record[] = "\x03\xF1" "a\\nb";  // id 1009
    // The size includes the literal's closing zero byte, so the text in the record is terminated.
    ASSERT_TRUE(file.Write(record, sizeof record));
  }
  // The two characters become a line break here and stay as they are with --raw; in both cases one
  // newline is added at the end.
  EXPECT_EQ(RunCli({"string", path, "1009"}, 0).out, "a\nb\n");
  EXPECT_EQ(RunCli({"string", path, "1009", "--raw"}, 0).out, "a\\nb\n");
  EXPECT_EQ(RunCli({"string", path, "42"}, 0).out, "\n") << "an empty text still exits 0";
  RunCli({"string", path, "abc"}, 2);
  // The id takes two bytes in the record, so 70000 is above the largest possible value, 65535, and
  // counts as a wrong call just like a word.
  RunCli({"string", path, "70000"}, 2);
}

}  // namespace
}  // namespace tavrin::cli
