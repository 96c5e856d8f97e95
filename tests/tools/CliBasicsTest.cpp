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
  EXPECT_EQ(RunCommand(arguments, io), expectedCode) << io.err;
  return io;
}

TEST(CliArguments, FlagsValuesAndErrors) {
  OptionSpec spec;
  spec.flags = {"--raw"};
  spec.valued = {"--table", "--output"};
  spec.shortNames = {{"-o", "--output"}};
  ParsedArguments parsed;
  std::string error;
  ASSERT_TRUE(parsed.Parse({"a.dbf", "--table=Orders", "-o", "x.pdb", "--raw", "--", "--b"}, spec, error));
  EXPECT_EQ(parsed.Positional(), (std::vector<std::string>{"a.dbf", "--b"}));
  EXPECT_EQ(parsed.Value("--table"), "Orders");
  EXPECT_EQ(parsed.Value("--output"), "x.pdb");
  EXPECT_TRUE(parsed.Has("--raw"));
  EXPECT_FALSE(parsed.Parse({"--table"}, spec, error));
  EXPECT_NE(error.find("needs a value"), std::string::npos);
  EXPECT_FALSE(parsed.Parse({"--bogus"}, spec, error));
  EXPECT_FALSE(parsed.Parse({"--raw=1"}, spec, error));
}

TEST(CliDump, HeaderAndRecordList) {
  const std::string path = std::string(::testing::TempDir()) + "/dump.pdb";
  {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::Mode::Create));
    ASSERT_TRUE(WriteHeader(file, "Orders", 2));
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
  EXPECT_NE(RunCli({"dump", path + ".missing"}, 1).err.find("cannot be opened"), std::string::npos);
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
    const unsigned char entry[8] = {0, 0, 0, 86, 0, 0, 0, 0};
    ASSERT_TRUE(file.Write(entry, 8));
    const char record[] = "\x03\xF1" "a\\nb";  // id 1009
    ASSERT_TRUE(file.Write(record, sizeof record));
  }
  EXPECT_EQ(RunCli({"string", path, "1009"}, 0).out, "a\nb\n");
  EXPECT_EQ(RunCli({"string", path, "1009", "--raw"}, 0).out, "a\\nb\n");
  EXPECT_EQ(RunCli({"string", path, "42"}, 0).out, "\n") << "an empty text still exits 0";
  RunCli({"string", path, "abc"}, 2);
  RunCli({"string", path, "70000"}, 2);
}

}  // namespace
}  // namespace tavrin::cli
