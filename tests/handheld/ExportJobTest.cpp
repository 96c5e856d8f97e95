// Job files: every key checked, refusals with their line number, and what
// the window writes read back exactly, however odd the values.
#include <gtest/gtest.h>

#include "desktop/handheld/ExportJob.h"

namespace tavrin {
namespace {

// Parses one well-formed job that mixes comments, blanks round keys and values, quotes and a CRLF
// ending, then runs a table of broken jobs that must each be refused with a particular message.
// The second test goes the other way: FormatExportJob turns a filled ExportJob into text and
// ParseExportJob must recover the same values from it. The parser reports through its return value
// and an error string, so both tests look at the two together.
TEST(ExportJob, ParsesAJobAndRefusesWhatIsNotOne) {
  const std::string good =
      "# morning\n; also a comment\n[job]\nsource = /data/prices.dbf\n  table=prices  \nname = \"  Prices \"\n"
      "edition = 2\noutput = out.pdb\ndevice = 356\nuser = shop\ncheck = yes\r\n";
  ExportJob job;
  std::string error;
  ASSERT_TRUE(ParseExportJob(good, job, error)) << error;
  EXPECT_EQ(job.source, "/data/prices.dbf");
  EXPECT_EQ(job.table, "prices");
  EXPECT_FALSE(job.sql);
  EXPECT_EQ(job.name, "  Prices ");
  EXPECT_EQ(job.edition, 2);
  EXPECT_EQ(job.output, "out.pdb");
  EXPECT_EQ(job.device, "356");
  EXPECT_EQ(job.user, "shop");
  EXPECT_TRUE(job.check);

  const std::string base = "[job]\nsource = a.dbf\ntable = a\noutput = a.pdb\n";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {base + "colour = red\n", "line 5: unknown key 'colour'"},
      {base + "password = secret\n", "line 5: unknown key 'password'"},
      {base + "edition = 7\n", "line 5: edition is a number from 0 to 4, not '7'"},
      {base + "check = maybe\n", "line 5: check is yes or no, not 'maybe'"},
      {base + "table = b\n", "line 5: key 'table' given twice"},
      {base + "[job]\n", "line 5: a second [job] section"},
      {base + "[other]\n", "line 5: unknown section [other]"},
      {"source = a.dbf\n[job]\n", "line 1: key 'source' before the [job] section"},
      {base + "just words\n", "line 5: not a 'key = value' line"},
      {base + "name = \"open\n", "line 5: a quoted value without its closing quote"},
      {base + "name = \"a\" b\n", "line 5: text after the closing quote"},
      {base + "name = \"a\\qb\"\n", "line 5: unknown escape \\q"},
      {base + "name = a\x01" "b\n", "line 5: a control character"},
      {base + "name = \"a\\"  "\n", "line 5: a quoted value without its closing quote"},
      {"[job]\ntable = a\noutput = a.pdb\n", "the job names no source"},
      {"[job]\nsource = a.dbf\noutput = a.pdb\n", "the job says nothing to export"},
      {"[job]\nsource = a.dbf\ntable = a\n", "the job has nowhere to put the database"},
      {"", "no [job] section"},
  };
  // Messages are compared as prefixes, so the parser may add detail after the expected words. The
  // same job and error objects serve every case, so each refusal has to replace the error text
  // left by the one before.
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseExportJob(c.text, job, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n" << error;
  }
}

TEST(ExportJob, WhatIsWrittenReadsBackExactly) {
  ExportJob job;
  // The values hold characters that mean something in a job file: semicolons, an equals sign, a
  // hash, a section name, edge blanks, backslashes and line breaks. Unless the writer quotes and
  // escapes where needed, the parser would trim, split or reject them.
  job.source = "/data/a folder/x;y.csv";
  job.table = "x;y.csv";
  job.sql = "Select * from \"x;y.csv\"\n Where Name = 'a\\b' -- # not a comment\r\n\tOrder By 1";
  job.name = " spaced ";
  job.edition = 0;
  job.output = "/out/=odd=.pdb";
  job.user = "[job]";
  job.check = true;
  // The second argument is a device name that is written only as a comment. Its line break must
  // come out as the two characters \n, or "with break" would start a line of its own and be
  // refused as not being key = value.
  const std::string text = FormatExportJob(job, std::string("phone\nwith break"));
  EXPECT_EQ(text.find("password ="), std::string::npos);
  EXPECT_NE(text.find("# device = \"phone\\nwith break\"\n"), std::string::npos) << text;
  ExportJob back;
  std::string error;
  ASSERT_TRUE(ParseExportJob(text, back, error)) << error << "\n" << text;
  EXPECT_EQ(back.source, job.source);
  EXPECT_EQ(back.table, job.table);
  EXPECT_EQ(back.sql, job.sql);
  EXPECT_EQ(back.name, job.name);
  EXPECT_EQ(back.edition, job.edition);
  EXPECT_EQ(back.output, job.output);
  EXPECT_FALSE(back.device) << "the commented device stays a comment";
  EXPECT_EQ(back.user, job.user);
  EXPECT_TRUE(back.check);
}

}  // namespace
}  // namespace tavrin
