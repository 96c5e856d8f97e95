// Figures of the desktop-file driver through the unixODBC driver manager:
// connecting to a folder of many tables, reading a large dBase and CSV table
// against the Debian SQLite ODBC driver reading the same rows, absolute
// fetches at different positions, and peak memory while reading.
// Usage: bench_odbc_driver [work-folder]   (prints figures, asserts nothing)
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Also the row count of the CSV and SQLite copies, so all three sources hold the same rows.
constexpr int kRows = 100000;
constexpr int kColumns = 10;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The type letter and the widths go into the dBase file; the CSV file takes only the name.
struct Field {
  const char* name;
  char type;
  int length, decimals;
};
// The order is tied to the cases in Cell and to the column list in MakeSqlite. Each length must
// hold the longest text Cell makes for that column: CODE is filled exactly, as in C49999, while
// NOTE needs 18 of its 30.
const Field kFields[kColumns] = {{"ID", 'N', 8, 0},     {"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0}, {"AMOUNT", 'N', 10, 2},
                                 {"RATE", 'F', 12, 4},  {"DAY", 'D', 8, 0},   {"FLAG", 'L', 1, 0},  {"QTY", 'N', 5, 0},
                                 {"CODE", 'C', 6, 0},   {"NOTE", 'C', 30, 0}};

// The value of a cell as its text (dBase forms: dates YYYYMMDD, logicals T/F).
std::string Cell(int row, int column) {
  char buf[64];
  // Each value depends only on the row and column, so the files and the database get equal data
  // without sharing any state.
  switch (column) {
    case 0: std::snprintf(buf, sizeof buf, "%d", row + 1); break;
    case 1: std::snprintf(buf, sizeof buf, "Customer %d", row % 9973); break;
    case 2: std::snprintf(buf, sizeof buf, "Town %d", row % 311); break;
    case 3: std::snprintf(buf, sizeof buf, "%.2f", (row % 100000) / 7.0); break;
    case 4: std::snprintf(buf, sizeof buf, "%.4f", (row % 997) / 13.0); break;
    // Days stop at 28, so each date is valid in its month. Row 13 gives 20030214.
    case 5: std::snprintf(buf, sizeof buf, "%04d%02d%02d", 1990 + row % 30, 1 + row % 12, 1 + row % 28); break;
    case 6: std::snprintf(buf, sizeof buf, "%s", row % 3 ? "T" : "F"); break;
    case 7: std::snprintf(buf, sizeof buf, "%d", row % 500); break;
    case 8: std::snprintf(buf, sizeof buf, "C%05d", row % 50000); break;
    default: std::snprintf(buf, sizeof buf, "note for row %d", row); break;
  }
  return buf;
}

std::string DbfImage(int rows, bool full) {
  // Starts at 1 for the flag byte in front of each record. All ten columns make a record of 116
  // bytes, the first two alone one of 29.
  int recordLength = 1;
  int fields = full ? kColumns : 2;
  for (int i = 0; i < fields; ++i) recordLength += kFields[i].length;
  // A 32-byte head, 32 bytes for each field and one end byte: 353 for the full table, 97 for the
  // small one.
  int headerLength = 32 + 32 * fields + 1;
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 124;
  h[2] = 1;
  h[3] = 1;
  // The row count is stored low byte first: 100000 becomes A0 86 01 00. The two lengths below
  // follow the same order in two bytes each.
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((static_cast<unsigned>(rows) >> (8 * i)) & 0xFF);
  h[8] = static_cast<char>(headerLength & 0xFF);
  h[9] = static_cast<char>(headerLength >> 8);
  h[10] = static_cast<char>(recordLength & 0xFF);
  h[11] = static_cast<char>(recordLength >> 8);
  h[29] = 0x03;
  for (int i = 0; i < fields; ++i) {
    // Starting from zeros pads the short name and leaves the bytes not set below at zero.
    std::string d(32, '\0');
    std::memcpy(&d[0], kFields[i].name, std::strlen(kFields[i].name));
    d[11] = kFields[i].type;
    d[16] = static_cast<char>(kFields[i].length);
    d[17] = static_cast<char>(kFields[i].decimals);
    h += d;
  }
  h += '\x0D';
  // Room for all records and the end byte at once, so the image of over 11 MB is not copied again
  // and again as it grows.
  h.reserve(h.size() + static_cast<std::size_t>(rows) * recordLength + 1);
  for (int r = 0; r < rows; ++r) {
    // A blank flag marks the record as present, not deleted.
    h += ' ';
    for (int c = 0; c < fields; ++c) {
      std::string v = Cell(r, c);
      std::string padded(static_cast<std::size_t>(kFields[c].length), ' ');
      // Numbers are set against the right edge of the field, everything else against the left. A
      // value longer than its field breaks both ways: here the subtraction wraps around and
      // replace throws, and below it would lengthen the record and shift all that follows.
      if (kFields[c].type == 'N' || kFields[c].type == 'F') padded.replace(padded.size() - v.size(), v.size(), v);
      else padded.replace(0, v.size(), v);
      h += padded;
    }
  }
  h += '\x1A';
  return h;
}

std::string CsvImage() {
  std::string out;
  // The separator goes before each name but the first, so no line ends in a comma.
  for (int c = 0; c < kColumns; ++c) out += std::string(c ? "," : "") + kFields[c].name;
  out += "\n";
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      std::string v = Cell(r, c);
      // Turns 20030214 into 2003-02-14. No value of Cell holds a comma or a quote, so the fields
      // can be written without quoting.
      if (c == 5) v = v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
      out += (c ? "," : "") + v;
    }
    out += "\n";
  }
  return out;
}

void MakeSqlite(const fs::path& path) {
  // A table left from an earlier run would make CREATE TABLE fail and the new rows pile up on the
  // old ones.
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // The BEGIN at the end keeps all inserts in one transaction up to the COMMIT below; without it
  // each row would be committed on its own, which is far slower.
  sqlite3_exec(db,
               "CREATE TABLE t (ID INTEGER, NAME VARCHAR(20), CITY VARCHAR(15), AMOUNT NUMERIC(10,2), RATE DOUBLE, DAY DATE, "
               "FLAG BIT, QTY INTEGER, CODE VARCHAR(6), NOTE VARCHAR(30)); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &stmt, nullptr);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      std::string v = Cell(r, c);
      if (c == 5) v = v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
      if (c == 6) v = v == "T" ? "1" : "0";
      // Parameters count from 1. SQLite must copy the text, because v is gone at the end of this
      // pass, before the statement runs. The declared column types turn numeric texts into numbers
      // when they are stored.
      sqlite3_bind_text(stmt, c + 1, v.c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(stmt);
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Binary mode writes the bytes as they are, which the dBase image needs, since its offsets are
// counted in bytes.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Holds one connection for as long as the object lives. Statements made on it must be freed before
// it goes out of scope.
struct Odbc {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  explicit Odbc(const std::string& connect) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The version has to be set before a connection handle can be made from this environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string text = connect;
    // The call takes a pointer to text that is not const, hence the copy. No prompt means an
    // incomplete connect text fails instead of opening a dialog.
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      SQLCHAR state[6] = {}, message[512] = {};
      SQLINTEGER native;
      SQLSMALLINT len;
      SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, message, sizeof message, &len);
      std::fprintf(stderr, "connect failed (%s): %s %s\n", connect.c_str(), state, message);
      // A figure without a connection means nothing, so the whole benchmark ends here.
      std::exit(1);
    }
  }
  ~Odbc() {
    // Handles are given back in reverse order: the connection must be closed before it is freed,
    // and freed before its environment.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

// Connects, reads every row with bound character columns, disconnects.
long ReadAll(const std::string& connect, const std::string& sql) {
  Odbc o(connect);
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_STMT, o.dbc, &stmt);
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
    std::fprintf(stderr, "query failed: %s\n", sql.c_str());
    std::exit(1);
  }
  char buffers[kColumns][64];
  SQLLEN indicators[kColumns];
  // Bound columns are filled by each SQLFetch, so turning all ten values into text is part of the
  // measured time for each driver. The result must have ten columns, as many as are bound here.
  for (int c = 0; c < kColumns; ++c) SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, buffers[c], 64, &indicators[c]);
  long rows = 0;
  while (SQL_SUCCEEDED(SQLFetch(stmt))) ++rows;
  // Freed by hand while the connection is still open; the connection itself closes on return.
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return rows;
}

double BestOf(int runs, const std::string& connect, const std::string& sql, long& rows) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    // Connects anew for each run, so a driver that loads the file for a connection pays for that
    // each time. The row count left in rows is that of the last run.
    rows = ReadAll(connect, sql);
    best = std::min(best, Seconds(a, Clock::now()));
  }
  return best;
}

// The highest resident size so far. It never falls, so the order of the readings in PeakChild
// matters.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
// The resident size at this moment, used as the starting point before any ODBC library is in use.
long CurrentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

}  // namespace

// Child mode: bench_odbc_driver --peak WHAT CONNECT SQL FILE-SIZE TINY-FOLDER
// The fixed part is what connecting and reading a one-row table costs (the
// driver manager, the driver and the SQL engine loaded and started).
int PeakChild(char** argv) {
  long start = CurrentKilobytes();
  // Keeps the connect text up to and including DBQ= and puts the tiny folder behind it. This works
  // because the callers place DBQ last.
  std::string tiny = std::string(argv[3]).substr(0, std::string(argv[3]).find("DBQ=") + 4) + argv[6];
  ReadAll(tiny, tiny.find("Text") != std::string::npos ? "SELECT * FROM \"tiny.csv\"" : "SELECT * FROM tiny");
  // Must be read before the big table. What the mark rises by afterwards is the cost of the table
  // alone.
  long fixed = PeakKilobytes();
  long n = ReadAll(argv[3], argv[4]);
  long peak = PeakKilobytes();
  double fileSize = std::atof(argv[5]);
  // The sizes from /proc are in kB and the file size is in bytes. A rise of 20480 kB for the dBase
  // file of 11,600,354 bytes gives a ratio of 1.81.
  std::printf("peak memory reading %ld rows of the %s file: %.1f MB for the table beyond a fixed %.1f MB, file %.1f MB, "
              "ratio %.2f (target <= 2)\n",
              n, argv[2], (peak - fixed) / 1024.0, (fixed - start) / 1024.0, fileSize / 1048576.0,
              (peak - fixed) * 1024.0 / fileSize);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--peak") == 0) return PeakChild(argv);
  fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tavrin-odbc-bench";
  fs::create_directories(work / "many");
  fs::create_directories(work / "big");
  fs::create_directories(work / "tiny");
  // Our own driver configuration unless the caller gave one.
  if (!std::getenv("ODBCSYSINI")) {
    std::string ini;
    for (const char* name : {"Microsoft dBase Driver (*.dbf)", "Microsoft Text Driver (*.txt; *.csv)"})
      ini += std::string("[") + name + "]\nDriver=" TAVRIN_ODBC_DRIVER_PATH "\nSetup=" TAVRIN_ODBC_DRIVER_PATH "\n\n";
    ini += "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n\n";
    Write(work / "odbcinst.ini", ini);
    // Set before the first connection, and passed on to the child processes that measure memory.
    setenv("ODBCSYSINI", work.c_str(), 1);
    setenv("ODBCINI", (work / "odbc.ini").c_str(), 1);
  }

  std::printf("Preparing files in %s ...\n", work.c_str());
  for (int i = 0; i < 200; ++i) Write(work / "many" / ("table" + std::to_string(i) + ".dbf"), DbfImage(50, false));
  // Written with all ten columns, because ReadAll binds ten even for this table.
  Write(work / "tiny" / "tiny.dbf", DbfImage(1, true));
  Write(work / "tiny" / "tiny.csv", CsvImage().substr(0, 200));
  std::string dbf = DbfImage(kRows, true);
  Write(work / "big" / "big.dbf", dbf);
  std::string csv = CsvImage();
  Write(work / "big" / "big.csv", csv);
  MakeSqlite(work / "big.sqlite");

  const std::string dbaseConnect = "DRIVER={Microsoft dBase Driver (*.dbf)};DBQ=";
  const std::string textConnect = "DRIVER={Microsoft Text Driver (*.txt; *.csv)};DBQ=";
  const std::string sqliteConnect = "DRIVER={SQLite3};Database=" + (work / "big.sqlite").string() + ";";

  // 1. Connecting to a folder of 200 tables (nothing is read until used).
  {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      // The inner block destroys the connection before the clock is read again, so the figure
      // covers both connecting and disconnecting.
      auto a = Clock::now();
      { Odbc o(dbaseConnect + (work / "many").string()); }
      best = std::min(best, Seconds(a, Clock::now()));
    }
    std::printf("connect to a folder of 200 dBase files: %.2f ms (target < 50 ms)\n", best * 1000);
  }

  // 2. Reading all rows, including the load, against the SQLite ODBC driver.
  long rows = 0;
  // Goes first because its time is the divisor of both ratios below.
  double sqliteTime = BestOf(3, sqliteConnect, "SELECT * FROM t", rows);
  std::printf("SQLite ODBC driver, %ld rows x %d columns already in SQLite: %.3f s\n", rows, kColumns, sqliteTime);
  double dbfTime = BestOf(3, dbaseConnect + (work / "big").string(), "SELECT * FROM big", rows);
  std::printf("dBase file (%.1f MB), %ld rows, load and read: %.3f s, ratio to SQLite %.2f (target <= 2)\n",
              static_cast<double>(dbf.size()) / 1e6, rows, dbfTime, dbfTime / sqliteTime);
  double csvTime = BestOf(3, textConnect + (work / "big").string(), "SELECT * FROM \"big.csv\"", rows);
  std::printf("CSV file (%.1f MB), %ld rows, load and read: %.3f s, ratio to SQLite %.2f (target <= 2)\n",
              static_cast<double>(csv.size()) / 1e6, rows, csvTime, csvTime / sqliteTime);

  // 3. Absolute fetches near the start and near the end cost the same.
  {
    Odbc o(dbaseConnect + (work / "big").string());
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_STMT, o.dbc, &stmt);
    // Fetching by row number needs a cursor that can scroll, and the type has to be chosen before
    // the statement is executed.
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT * FROM big")), SQL_NTS);
    char buffer[64];
    SQLLEN indicator;
    // A fixed seed makes each run of the benchmark visit the same rows.
    std::mt19937 random(42);
    for (int band = 0; band < 3; ++band) {
      // Three stretches of 1000 rows: 1 to 1000, 50000 to 50999 and 99000 to 99999. All lie within
      // the table, so no fetch runs past its end.
      int base = band == 0 ? 1 : band == 1 ? kRows / 2 : kRows - 1000;
      std::uniform_int_distribution<int> pick(base, base + 999);
      const int fetches = 20000;
      auto a = Clock::now();
      for (int i = 0; i < fetches; ++i) {
        SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, pick(random));
        SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
      }
      // Total time over 20,000 fetches: 0.04 s in all prints as 2.00 us each.
      double each = Seconds(a, Clock::now()) / fetches;
      std::printf("absolute fetch + SQLGetData at rows %d..%d: %.2f us each\n", base, base + 999, each * 1e6);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }

  // 4. Peak memory while reading each table, in a fresh process.
  // A fresh program (this one, started again) so that nothing of this
  // process's heap is counted or reused.
  auto peakOf = [&](const char* what, const std::string& connect, const std::string& sql, std::size_t fileSize) {
    // Writes out what is buffered, so that lines printed so far stand ahead of the child's when
    // stdout is a file.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      std::string size = std::to_string(fileSize);
      std::string tinyFolder = (work / "tiny").string();
      // With the program name these make the seven arguments that main looks for, in the order
      // PeakChild reads them.
      execl("/proc/self/exe", "bench_odbc_driver", "--peak", what, connect.c_str(), sql.c_str(), size.c_str(),
            tinyFolder.c_str(), static_cast<char*>(nullptr));
      // Reached only if the program could not be started. Leaving this way skips the exit handlers
      // and buffers inherited from the parent.
      _exit(127);
    }
    int status = 0;
    // Waits so that the two measurements do not overlap and the work folder is not removed while a
    // child still reads from it.
    waitpid(child, &status, 0);
  };
  peakOf("dBase", dbaseConnect + (work / "big").string(), "SELECT * FROM big", dbf.size());
  peakOf("CSV", textConnect + (work / "big").string(), "SELECT * FROM \"big.csv\"", csv.size());
  fs::remove_all(work);
  return 0;
}
