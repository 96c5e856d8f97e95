// Generation of table databases: the layout byte for byte, the limits, and
// what a failure leaves behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "container/ByteOrder.h"
#include "container/PdbFile.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/PdbTableFile.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

using test::Bytes;
using test::CMemoryTableReader;
using test::Concat;
using test::TextBytes;
using test::Value;

const std::string kConnectText = "DSN=TAVRINDSN;DBQ=/data/people.mdb;UID=;PWD=";

// The default SQL is a plain select-all, which the tests below see recorded as source kind 4. The
// edition picks the layout of the field table: 0 and 1 write it as text, 2 and 3 as binary
// descriptors.
CAppContext Context(uint8_t edition, const std::string& sql = "Select  *  From \"People\"") {
  CAppContext context;
  context.edition = edition;
  context.currentSql = sql;
  context.currentTableName = "People";
  return context;
}

GenerationSource Source() {
  GenerationSource source;
  source.sourceText = kConnectText;
  return source;
}

// The default single row (7, "Bob") makes a record of exactly 12 bytes, a size several tests rely
// on. Tests that need more rows than they list raise the count with SetRowCount.
CMemoryTableReader PeopleReader(std::vector<std::vector<Value>> rows = {{int64_t{7}, std::string("Bob")}}) {
  return CMemoryTableReader({{"ID", 4, 10, 0}, {"Name", 1, 50, 0}}, std::move(rows));
}

// Builds the expected source block: a big-endian 16-bit length and the text, a second length and
// the table name, then the 16-bit kind. There are no terminators. For kConnectText (44 bytes) and
// "People" that is 2 + 44 + 2 + 6 + 2 = 56 bytes. The high byte of the table name's length is
// fixed at 0, so the name must stay below 256 bytes.
std::vector<uint8_t> SourceBlockBytes(const std::string& text, const std::string& table, uint16_t kind) {
  return Concat({Bytes({static_cast<int>(text.size() >> 8), static_cast<int>(text.size() & 0xFF)}), TextBytes(text),
                 Bytes({0, static_cast<int>(table.size())}), TextBytes(table), Bytes({kind >> 8, kind & 0xFF})});
}

// There is no range check: from + length must not exceed bytes.size(), as an iterator past the end
// is undefined behaviour.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t length) {
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                              bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

class GenerateDatabaseTest : public ::testing::Test {
 protected:
  // The folder carries the name of the running test, so tests do not see each other's files.
  // Several tests count the folder's entries to detect leftover temporary files, which works only
  // while nothing else writes there.
  void SetUp() override { folder_ = test::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Sets only the message hook; tests that watch the wait hooks call GenerateDatabase directly.
  // The result is returned rather than asserted, because some tests expect a failure and then read
  // the reason from report_.
  bool Generate(CTableReader& reader, const std::string& path, const CAppContext& context,
                const GenerationSource& source = Source()) {
    GenerationHooks hooks;
    hooks.showMessage = [this](const std::string& text) { messages_.push_back(text); };
    return GenerateDatabase(reader, path, "People", context, source, hooks, report_);
  }

  std::string folder_;
  // Collects the texts of every Generate call in a test and is not cleared between calls.
  std::vector<std::string> messages_;
  GenerationReport report_;
};

TEST_F(GenerateDatabaseTest, DescriptorFormFileMatchesTheWorkedExampleByteForByte) {
  CMemoryTableReader reader = PeopleReader();
  const std::string path = Path("people.pdb");
  ASSERT_TRUE(Generate(reader, path, Context(2))) << report_.errorText;
  const std::vector<uint8_t> file = test::ReadFileBytes(path);

  // A count of 2, then one offset per field, measured from the start of the table: 6 (2 + 2 * 2)
  // and 15. Each descriptor is three 16-bit numbers and a zero-terminated name, so "ID" takes 6 +
  // 2 + 1 = 9 bytes and the next begins at 6 + 9 = 15. "Name" takes 11 and ends the table at 26.
  const std::vector<uint8_t> fieldTable =
      Concat({Bytes({0x00, 0x02, 0x00, 0x06, 0x00, 0x0F, 0x00, 0x04, 0x00, 0x0A, 0x00, 0x00}), TextBytes("ID"),
              Bytes({0x00, 0x00, 0x01, 0x00, 0x32, 0x00, 0x00}), TextBytes("Name"), Bytes({0x00})});
  ASSERT_EQ(fieldTable.size(), 26u);
  const std::vector<uint8_t> sourceBlock = SourceBlockBytes(kConnectText, "People", 4);
  // A record opens with one 16-bit offset per field, counted from the record's start. The integer
  // 7 is at 4, right behind the two offsets, and the text is at 8, closed by a zero byte.
  const std::vector<uint8_t> record =
      Concat({Bytes({0x00, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00, 0x07}), TextBytes("Bob"), Bytes({0x00})});
  ASSERT_EQ(record.size(), 12u);

  // The header is 78 bytes and the single record list entry 8, so the field table starts at 86,
  // the source block at 112 and the record at 112 + 56 = 168. The file ends at 180.
  const uint32_t fieldTableAt = 78 + 8;
  const uint32_t sourceAt = fieldTableAt + 26;
  const uint32_t recordAt = sourceAt + static_cast<uint32_t>(sourceBlock.size());
  // An assertion, not an expectation: the fixed offsets and slices below would read out of bounds
  // in a shorter file.
  ASSERT_EQ(file.size(), recordAt + 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "People");
  EXPECT_EQ(GetUInt16BE(file.data() + 32), 0x0008);
  EXPECT_EQ(GetUInt32BE(file.data() + 52), fieldTableAt);  // app info offset
  EXPECT_EQ(std::string(file.begin() + 60, file.begin() + 68), "DATATVRN");
  // The header's four bytes at 72 hold the start of the source block. No length is stored beside
  // it.
  EXPECT_EQ(GetUInt32BE(file.data() + 72), sourceAt);
  EXPECT_EQ(GetUInt16BE(file.data() + 76), 1);
  // The record's offset is written here as a single byte, which works only while it stays below
  // 256; it is 168 now, so a connect text longer by 88 bytes or more would break this line.
  EXPECT_EQ(test::Hex(Slice(file, 78, 8)), test::Hex(Bytes({0, 0, 0, static_cast<int>(recordAt), 0, 0, 0, 0})));
  EXPECT_EQ(test::Hex(Slice(file, fieldTableAt, 26)), test::Hex(fieldTable));
  EXPECT_EQ(test::Hex(Slice(file, sourceAt, sourceBlock.size())), test::Hex(sourceBlock));
  EXPECT_EQ(test::Hex(Slice(file, recordAt, 12)), test::Hex(record));
  EXPECT_EQ(report_.recordCount, 1);
  EXPECT_EQ(report_.fieldCount, 2);
  EXPECT_EQ(report_.sourceKind, 4);
  // The reader has to be begun and ended exactly once per generation; the failure test below
  // checks the same for endCalls.
  EXPECT_EQ(reader.beginCalls, 1);
  EXPECT_EQ(reader.endCalls, 1);
  test::ExpectIndependentReaderAgrees(path);
}

TEST_F(GenerateDatabaseTest, EditionsZeroAndOneWriteTheTextForm) {
  for (uint8_t edition : {0, 1}) {
    CMemoryTableReader reader = PeopleReader();
    const std::string path = Path("text" + std::to_string(edition) + ".pdb");
    ASSERT_TRUE(Generate(reader, path, Context(edition))) << report_.errorText;
    const std::vector<uint8_t> file = test::ReadFileBytes(path);
    // The text form is name:code pairs joined by colons and closed by one zero byte: 11 characters
    // + 1 = 12 bytes. The source block therefore starts at 86 + 12 = 98.
    EXPECT_EQ(test::Hex(Slice(file, 86, 12)), test::Hex(Concat({TextBytes("ID:4:Name:1"), Bytes({0})})));
    EXPECT_EQ(GetUInt32BE(file.data() + 72), 86u + 12u);
    test::ExpectIndependentReaderAgrees(path);
  }
}

TEST_F(GenerateDatabaseTest, UnsupportedColumnsAndColonsInNames) {
  // A BIGINT column (value class 0) between two supported ones.
  std::vector<test::Column> columns = {{"a:b", 4, 10, 0}, {"Big", 0, 19, 0}, {"When", 93, 23, 3}};
  std::vector<std::vector<Value>> rows = {
      {int64_t{1}, int64_t{99}, test::TimestampValue{2008, 5, 17, 10, 20, 30, 0}}};
  {
    CMemoryTableReader reader(columns, rows);
    const std::string path = Path("descriptor.pdb");
    CAppContext context = Context(3);
    // Set by hand because the in-memory reader is built apart from the context. Together with the
    // select-all text it turns the source kind from 4 into 1.
    context.hasUnsupportedColumn = 1;
    ASSERT_TRUE(Generate(reader, path, context)) << report_.errorText;
    const std::vector<uint8_t> file = test::ReadFileBytes(path);
    // Two descriptors, three slots (the last one zero); the colon is kept.
    const std::vector<uint8_t> expected =
        Concat({Bytes({0, 2, 0, 8, 0, 18, 0, 0, 0, 4, 0, 10, 0, 0}), TextBytes("a:b"),
                Bytes({0, 0, 6, 0, 23, 0, 3}), TextBytes("When"), Bytes({0})});
    EXPECT_EQ(test::Hex(Slice(file, 86, expected.size())), test::Hex(expected));
    EXPECT_EQ(report_.fieldCount, 2);
    EXPECT_EQ(report_.sourceKind, 1);  // plain select-all with an unsupported column
    CPdbTableFile table;
    ASSERT_TRUE(table.Open(path));
    ASSERT_TRUE(table.SelectRow(0));
    EXPECT_EQ(table.GetColumnCount(), 2);
    // The unsupported column is gone from the numbering too: field 1 is now "When", which was
    // column 2 of the source.
    EXPECT_EQ(table.GetValueText(0, 0), "1");
    EXPECT_EQ(table.GetValueText(0, 1), "05/17/08 10:20:30");
    test::ExpectIndependentReaderAgrees(path);
  }
  {
    CMemoryTableReader reader(columns, rows);
    const std::string path = Path("text.pdb");
    ASSERT_TRUE(Generate(reader, path, Context(1))) << report_.errorText;
    const std::vector<uint8_t> file = test::ReadFileBytes(path);
    // Timestamps are code 15 for these editions; the colon becomes a space.
    EXPECT_EQ(test::Hex(Slice(file, 86, 14)), test::Hex(Concat({TextBytes("a b:4:When:15"), Bytes({0})})));
    test::ExpectIndependentReaderAgrees(path);
  }
}

// With no rows there is no record list entry, so the field table moves up from 86 to 78 and the
// source block from 112 to 104. The file ends with that block, at 104 + 56 = 160.
TEST_F(GenerateDatabaseTest, EmptyResultHasFieldTableAt78AndNothingBehindTheSourceBlock) {
  CMemoryTableReader reader = PeopleReader({});
  const std::string path = Path("empty.pdb");
  ASSERT_TRUE(Generate(reader, path, Context(2))) << report_.errorText;
  const std::vector<uint8_t> file = test::ReadFileBytes(path);
  const std::vector<uint8_t> sourceBlock = SourceBlockBytes(kConnectText, "People", 4);
  EXPECT_EQ(GetUInt16BE(file.data() + 76), 0);
  EXPECT_EQ(GetUInt32BE(file.data() + 52), 78u);
  EXPECT_EQ(GetUInt32BE(file.data() + 72), 78u + 26u);
  ASSERT_EQ(file.size(), 78u + 26u + sourceBlock.size());
  EXPECT_EQ(test::Hex(Slice(file, 104, sourceBlock.size())), test::Hex(sourceBlock));
  test::ExpectIndependentReaderAgrees(path);
}

TEST_F(GenerateDatabaseTest, WithoutSourceInformationTheBlockIsEmpty) {
  CMemoryTableReader reader = PeopleReader();
  const std::string path = Path("nosource.pdb");
  GenerationSource source;
  source.hasSourceInformation = false;
  ASSERT_TRUE(Generate(reader, path, Context(2), source)) << report_.errorText;
  CPdbTableFile table;
  ASSERT_TRUE(table.Open(path));
  // An empty block has no length words either: its offset equals that of the first record, so the
  // space between the two is zero bytes.
  EXPECT_EQ(GetUInt32BE(table.Header() + 72), table.GetRecordOffset(0));
  EXPECT_TRUE(table.ReadSourceBlock().raw.empty());
  test::ExpectIndependentReaderAgrees(path);
}

// The record count in the header is a 16-bit number, so 65535 is the most it can hold. Going over
// the limit is still a success, reported through one message and rowCountCut.
TEST_F(GenerateDatabaseTest, MoreThan65535RowsWritesTheFirst65535AndSaysSo) {
  CMemoryTableReader reader = PeopleReader();
  reader.SetRowCount(70000);
  CAppContext context = Context(2);
  // The stub puts its arguments into the text, so the message check below proves both the string
  // id and that unescaping was asked for.
  context.loadString = [](uint16_t id, bool unescape) {
    return "text " + std::to_string(id) + (unescape ? " unescaped" : "");
  };
  const std::string path = Path("many.pdb");
  ASSERT_TRUE(Generate(reader, path, context)) << report_.errorText;
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "text 1015 unescaped");
  EXPECT_TRUE(report_.rowCountCut);
  CPdbFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.GetRecordCount(), 65535);
  // Record 65534 is the last one, counted from zero. The file must end right behind its 12 bytes.
  EXPECT_EQ(file.GetLength(), file.GetRecordOffset(65534) + 12u);
  test::ExpectIndependentReaderAgrees(path);
}

TEST_F(GenerateDatabaseTest, AFailurePartWayLeavesTheExistingTargetAndNoTemporaryFile) {
  const std::string path = Path("kept.pdb");
  test::WriteFileBytes(path, TextBytes("the previous database"));
  CMemoryTableReader reader = PeopleReader({{int64_t{1}, std::string("a")}, {int64_t{2}, std::string("b")}});
  reader.SetRowCount(5);
  // Rows are counted from zero here but from one in the message, so a failure at row 3 is reported
  // as "Row 4".
  reader.failFromRow = 3;
  // Counting both hooks shows that the wait is ended on the failure path as well, and only once.
  int begins = 0;
  int ends = 0;
  GenerationHooks hooks;
  hooks.beginWait = [&] { ++begins; };
  hooks.endWait = [&] { ++ends; };
  EXPECT_FALSE(GenerateDatabase(reader, path, "People", Context(2), Source(), hooks, report_));
  EXPECT_EQ(report_.errorText, "Row 4 could not be read from the source.");
  EXPECT_EQ(test::ReadFileBytes(path), TextBytes("the previous database"));
  // The one entry is kept.pdb itself, so no temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(reader.endCalls, 1);
}

TEST_F(GenerateDatabaseTest, AWriteErrorPartWayLeavesTheExistingTargetAndNoTemporaryFile) {
  const std::string path = Path("full.pdb");
  test::WriteFileBytes(path, TextBytes("the previous database"));
  // A child process whose files may not grow beyond 64 KB: the write fails
  // part-way as on a full disk.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child at the limit. Ignored, it lets the write call
    // return an error instead, which is the path under test.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is set in the child only, so the test process can go on writing files of any size.
    rlimit limit{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    CMemoryTableReader reader = PeopleReader({{int64_t{1}, std::string(1000, 'n')}});
    // A thousand rows of 1,000 characters come to about 1 MB, far beyond the 64 KB limit.
    reader.SetRowCount(1000);
    GenerationReport report;
    const bool written = GenerateDatabase(reader, path, "People", Context(2), Source(), {}, report);
    // The child has its own copy of memory, so its verdict can reach the parent only through the
    // exit status. _exit skips the exit handlers and buffered output inherited from the test
    // process.
    _exit(!written && report.errorText.find("could not be written") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a child that ended by itself from one killed by a signal, for which WEXITSTATUS has no
  // meaning.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported as a write error";
  EXPECT_EQ(test::ReadFileBytes(path), TextBytes("the previous database"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

// Names of the folder's entries other than the given ones.
std::vector<std::string> OtherEntries(const std::string& folder, const std::vector<std::string>& known) {
  // The directory iterator gives entries in no fixed order, so the callers compare the result only
  // where a single name is expected.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
  }
  return names;
}

// A writer killed part-way (here by the file-size limit's signal) leaves its
// temporary file; the next generation into that folder removes it, but not
// the temporary file of a process that still runs.
TEST_F(GenerateDatabaseTest, AKilledWritersTemporaryFileIsRemovedByTheNextRun) {
  const std::string path = Path("killed.pdb");
  test::WriteFileBytes(path, TextBytes("the previous database"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal's default action also dumps core; a limit of zero keeps a core file from being
    // written.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    rlimit limit{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    CMemoryTableReader reader = PeopleReader({{int64_t{1}, std::string(1000, 'n')}});
    reader.SetRowCount(1000);
    GenerationReport report;
    GenerateDatabase(reader, path, "People", Context(2), Source(), {}, report);
    // Reached only if the limit did not kill the writer. The parent then finds a normal exit and
    // stops at its WIFSIGNALED check.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not killed";
  const std::vector<std::string> left = OtherEntries(folder_, {"killed.pdb"});
  ASSERT_EQ(left.size(), 1u);
  // The temporary name is a dot, the target's name, ".tavrin-", the writer's process id and a
  // further part. The waitpid above has also reaped the child, so its id no longer belongs to a
  // process when the next generation runs.
  EXPECT_EQ(left[0].rfind(".killed.pdb.tavrin-" + std::to_string(child) + "-", 0), 0u) << left[0];
  EXPECT_EQ(test::ReadFileBytes(path), TextBytes("the previous database"));
  // A temporary file of a process that runs (the one that started this test).
  const std::string running = ".other.pdb.tavrin-" + std::to_string(getppid()) + "-abc123";
  test::WriteFileBytes(Path(running), TextBytes("in progress"));

  CMemoryTableReader reader = PeopleReader();
  // The target has a different name from both temporary files' targets, so the clean-up has to
  // cover the whole folder and not just leftovers of next.pdb.
  ASSERT_TRUE(Generate(reader, Path("next.pdb"), Context(2))) << report_.errorText;
  EXPECT_EQ(OtherEntries(folder_, {"killed.pdb", "next.pdb"}), std::vector<std::string>{running});
}

// The target is replaced by rename: a symbolic link planted at its name is
// replaced, and the file it points to is never written.
TEST_F(GenerateDatabaseTest, ASymbolicLinkAtTheTargetNeverRedirectsTheWrite) {
  const std::string victim = Path("victim.txt");
  test::WriteFileBytes(victim, TextBytes("not yours"));
  const std::string path = Path("link.pdb");
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
  CMemoryTableReader reader = PeopleReader();
  ASSERT_TRUE(Generate(reader, path, Context(2))) << report_.errorText;
  EXPECT_EQ(test::ReadFileBytes(victim), TextBytes("not yours"));
  // symlink_status looks at the entry itself. A check that follows links would also pass if the
  // link were still there, as victim.txt is a regular file.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
  CPdbFile written;
  EXPECT_TRUE(written.Open(path));
  EXPECT_EQ(written.GetRecordCount(), 1);
}

TEST_F(GenerateDatabaseTest, AFileThatCannotBeCreatedIsAResultWithTheReason) {
  CMemoryTableReader reader = PeopleReader();
  const std::string path = Path("missing-folder/people.pdb");
  EXPECT_FALSE(Generate(reader, path, Context(2)));
  EXPECT_NE(report_.errorText.find(path), std::string::npos) << report_.errorText;
  // The missing folder is not created on the way; the caller gets the failure with the path in its
  // text.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(GenerateDatabaseTest, ARecordOfMoreThan65535BytesHasItsLongestTextsCut) {
  // One such text fits a record: row 2 needs 8 bytes of offsets, 4 for the integer and 32766 + 2 +
  // 5 for the texts with their zero bytes, 32785 in all. Row 3 would need 8 + 4 + 3 * 32766 =
  // 98310 and has to be cut.
  const std::string longText(32765, 'x');
  CMemoryTableReader reader({{"N", 4}, {"A", 1}, {"B", 1}, {"C", 1}},
                            {{int64_t{1}, std::string("short"), std::string("y"), std::string("z")},
                             {int64_t{2}, longText, std::string("y"), std::string("tail")},
                             {int64_t{3}, longText, longText, longText}});
  const std::string path = Path("cut.pdb");
  ASSERT_TRUE(Generate(reader, path, Context(3))) << report_.errorText;
  // cutRows counts rows from zero while the message counts from one, so 2 and "Row 3" are the same
  // row.
  EXPECT_EQ(report_.cutRows, (std::vector<int32_t>{2}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Row 3 "), std::string::npos) << messages_[0];

  CPdbTableFile table;
  ASSERT_TRUE(table.Open(path));
  ASSERT_EQ(table.GetRowCount(), 3);
  // The last record runs to the end of the file, so this difference is its size: the cut uses the
  // full 65535 bytes.
  EXPECT_EQ(table.GetLength() - table.GetRecordOffset(2), 65535u);
  ASSERT_TRUE(table.SelectRow(1));
  // Compared inside EXPECT_TRUE, so a failure does not print two texts of 32,765 characters.
  EXPECT_TRUE(table.ValueText(table.GetCurrentRecordOffset(), 1, ValueTextMode::Transfer) == longText);
  ASSERT_TRUE(table.SelectRow(2));
  const uint32_t at = table.GetCurrentRecordOffset();
  EXPECT_EQ(table.ValueText(at, 0, ValueTextMode::Transfer), "3");
  const size_t a = table.ValueText(at, 1, ValueTextMode::Transfer).size();
  EXPECT_EQ(a, table.ValueText(at, 3, ValueTextMode::Transfer).size());
  // From 65535 bytes go 8 for four offsets, 4 for the integer and 3 for the zero bytes; the
  // remaining 65520 are shared equally, 21840 characters for each text.
  EXPECT_EQ(a, (65535u - 8 - 4 - 3) / 3);
  test::ExpectIndependentReaderAgrees(path);
}

TEST_F(GenerateDatabaseTest, AFieldTableOrSourceBlockBeyond65535BytesIsRefused) {
  std::vector<test::Column> columns;
  // The names alone take 300 * 250 bytes plus their digits, over 75,000, so the table is too large
  // in the text form (edition 0) as well as the descriptor form (edition 3).
  for (int i = 0; i < 300; ++i) columns.push_back({std::string(250, 'c') + std::to_string(i), 4});
  std::vector<Value> row(columns.size(), int64_t{1});
  for (uint8_t edition : {0, 3}) {
    CMemoryTableReader reader(columns, {row});
    const std::string path = Path("wide" + std::to_string(edition) + ".pdb");
    EXPECT_FALSE(Generate(reader, path, Context(edition)));
    EXPECT_NE(report_.errorText.find("65,535 bytes"), std::string::npos) << report_.errorText;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  CMemoryTableReader reader = PeopleReader();
  GenerationSource source = Source();
  // The text's length is stored in 16 bits, and 70004 does not fit. It is refused rather than
  // shortened.
  source.sourceText = "DSN=" + std::string(70000, 'x');
  const std::string path = Path("longsource.pdb");
  EXPECT_FALSE(Generate(reader, path, Context(3), source));
  EXPECT_NE(report_.errorText.find("65,535 bytes"), std::string::npos) << report_.errorText;
  // None of the three refused generations may leave anything, not even a temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 0);
}

TEST_F(GenerateDatabaseTest, SourceKindsOfTheExampleQueries) {
  struct Case {
    const char* sql;
    uint16_t kind;
  } cases[] = {
      {"Select * from Orders", 4},
      {"Select * from Orders Where Id=1", 3},
      {"Select Id from Orders", 0},
      {"Select * From Orders Order By Id", 2},
      {"Select  *  From \"Order Lines\"", 4},
      {"Select  *  From \"Orders\" Where \"Id\" = 1", 3},
  };
  for (const Case& c : cases) {
    CMemoryTableReader reader = PeopleReader();
    ASSERT_TRUE(Generate(reader, Path("kind.pdb"), Context(2, c.sql))) << report_.errorText;
    CPdbTableFile table;
    ASSERT_TRUE(table.Open(Path("kind.pdb")));
    const SourceBlock block = table.ReadSourceBlock();
    EXPECT_EQ(block.information.kind, c.kind) << c.sql;
    EXPECT_EQ(block.information.sourceText, kConnectText);
    // The queries read other tables, yet the block holds "People": the name is handed over
    // separately and not taken from the SQL.
    EXPECT_EQ(block.information.tableName, "People");
    test::ExpectIndependentReaderAgrees(Path("kind.pdb"));
  }
}

}  // namespace
}  // namespace tavrin
