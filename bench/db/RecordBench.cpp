// Record building against a plain bound fetch loop over the same query, on
// SQLite and on MariaDB, and a preview-like access pattern on a large
// MariaDB table. Prints its figures; asserts nothing.
//
//   bench_db_records [--rows N] [--preview-rows N] [--no-mariadb]
//
// Uses a private ODBC configuration and, for MariaDB, servers of its own in
// a temporary folder (started and stopped through the test harness script).
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"

namespace fs = std::filesystem;
using tavrin::CAppContext;
using tavrin::COdbcConnection;
using tavrin::COdbcTableReader;

namespace {

// Runs the work once and returns its wall time on a clock that never steps back. The work hands
// its results out through captured references.
double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs one statement that yields no rows of interest. SQL_NO_DATA counts as success, since ODBC 3
// returns it for a statement that affected no rows.
bool Execute(SQLHDBC connection, const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) return false;
  const SQLRETURN result =
      SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // The diagnostics belong to the statement handle, so they have to be read before it is freed
    // below.
    SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, sizeof message, &length);
    std::fprintf(stderr, "failed: %s: %s %s\n", sql.c_str(), state, message);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return SQL_SUCCEEDED(result) || result == SQL_NO_DATA;
}

// The reference: the same query executed on a plain statement, every column
// bound as the reader binds it for records, fetched forward to the end.
double PlainFetchLoop(SQLHDBC connection, const std::string& query, CAppContext& context, int64_t& rows) {
  // The reader is opened only to learn the column count and C types, and closed again before the
  // clock starts, so describing is not charged to the plain loop.
  COdbcTableReader describer(context);
  describer.Open(connection, query);
  const int16_t columns = describer.GetColumnCount();
  std::vector<int16_t> types;
  for (int16_t c = 0; c < columns; ++c) types.push_back(describer.GetColumnType(c));
  describer.Close();

  rows = 0;
  // The timed part covers allocating, executing, binding and fetching, which is why the report
  // sets it against Open plus records as well as against records alone.
  return Seconds([&] {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
    SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS);
    // SQLBindCol keeps raw addresses that each SQLFetch writes to. Both vectors therefore get
    // their full size here, and a buffer is resized only before it is bound; growing one later
    // would leave the driver writing to freed memory.
    std::vector<std::vector<char>> buffers(static_cast<size_t>(columns));
    std::vector<SQLLEN> indicators(static_cast<size_t>(columns));
    for (int16_t c = 0; c < columns; ++c) {
      const auto i = static_cast<size_t>(c);
      // Numeric columns are fetched as text just like character ones. The extra byte takes the
      // terminating zero that ODBC adds.
      if (types[i] == tavrin::kCTypeChar || types[i] == tavrin::kCTypeNumeric) {
        buffers[i].resize(tavrin::kRecordTextLimit + 1);
        SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, buffers[i].data(),
                   static_cast<SQLLEN>(buffers[i].size()), &indicators[i]);
      } else if (types[i] != 0) {
        // Twenty bytes are enough for the fixed-size C types such as a timestamp structure, which
        // takes 16. A column whose type is 0 gets no binding at all.
        buffers[i].resize(20);
        SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1), types[i], buffers[i].data(), 20, &indicators[i]);
      }
    }
    while (SQL_SUCCEEDED(SQLFetch(statement))) ++rows;
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  });
}

// Times the same query twice on one connection, first through PlainFetchLoop and then through the
// reader, and prints both the seconds and the ratios. A query that does not open is reported and
// ends the comparison without figures.
void CompareRecordBuilding(const char* label, SQLHDBC connection, const std::string& query) {
  CAppContext context;
  int64_t plainRows = 0;
  const double plain = PlainFetchLoop(connection, query, context, plainRows);

  COdbcTableReader reader(context);
  int opened = 0;
  // Open is timed apart from the record building so that the cost of executing, describing and
  // counting can be told from the cost per row.
  const double open = Seconds([&] { opened = reader.Open(connection, query); });
  if (!opened) {
    std::printf("%s: the query failed: %s\n", label, reader.ReportStatementError().c_str());
    return;
  }
  const int32_t rows = reader.GetRowCount();
  uint64_t bytes = 0;
  int32_t built = 0;
  const double records = Seconds([&] {
    // One vector serves all rows, so its memory can be reused instead of being allocated per
    // record.
    std::vector<uint8_t> record;
    // BeginRecords and EndRecords enclose the whole row loop and are timed with it, so any set-up
    // they do is spread over all rows.
    reader.BeginRecords();
    for (int32_t row = 0; row < rows; ++row) {
      const uint32_t length = reader.BuildRecord(row, record);
      bytes += length;
      // A length of 0 counts as no record, so a built count below the row count in the output
      // shows that some rows gave nothing.
      built += length > 0;
    }
    reader.EndRecords();
  });
  std::printf("%s: %d rows x %d columns\n", label, rows, reader.GetColumnCount());
  std::printf("  plain bound SQLFetch loop (execute + fetch): %8.3f s  (%lld rows)\n", plain,
              static_cast<long long>(plainRows));
  std::printf("  Open (execute, describe, count):             %8.3f s\n", open);
  std::printf("  BeginRecords/BuildRecord/EndRecords:         %8.3f s  (%d records, %llu bytes)\n", records, built,
              static_cast<unsigned long long>(bytes));
  // This ratio leaves out Open, the next one includes it. With a plain loop of 2 s, Open 1 s and
  // records 3 s they read 1.50x and 2.00x; the second compares like with like, as the plain time
  // includes the execute.
  std::printf("  records / plain loop:                        %8.2fx\n", records / plain);
  std::printf("  (Open + records) / plain loop:               %8.2fx\n", (open + records) / plain);
}

// Count, then 40 rows x 10 cells near the top, then 40 near the end, as
// the preview grid asks for them (each cell selects its row).
void PreviewPattern(SQLHDBC connection, const std::string& query) {
  CAppContext context;
  COdbcTableReader reader(context);
  int opened = 0;
  const double open = Seconds([&] { opened = reader.Open(connection, query); });
  if (!opened) {
    std::printf("preview: the query failed: %s\n", reader.ReportStatementError().c_str());
    return;
  }
  const int32_t rows = reader.GetRowCount();
  size_t characters = 0;
  // Reads a block of up to 40 rows by 10 columns from the given row on. Both loops also stop at
  // the real size, so a table of 12 rows and 3 columns gives 36 cells.
  auto cells = [&](int32_t first) {
    for (int32_t row = first; row < first + 40 && row < rows; ++row) {
      for (int16_t column = 0; column < 10 && column < reader.GetColumnCount(); ++column) {
        reader.SelectRow(row);
        // Adding up the text lengths uses each value, and the sum is printed as a check that cells
        // really held text.
        characters += reader.GetValueText(row, column).size();
      }
    }
  };
  const double top = Seconds([&] { cells(0); });
  // For 1,000,000 rows the block starts at row 999,960. With 40 rows or fewer it starts at 0 and
  // reads the same rows as the first block.
  const double end = Seconds([&] { cells(rows > 40 ? rows - 40 : 0); });
  std::printf("preview pattern on MariaDB, %d rows:\n", rows);
  std::printf("  Open (execute, describe, count): %8.3f s\n", open);
  std::printf("  40 rows x 10 cells at the top:   %8.3f s\n", top);
  std::printf("  40 rows x 10 cells at the end:   %8.3f s\n", end);
  std::printf("  total:                           %8.3f s  (%zu characters shown)\n", open + top + end, characters);
}

// MariaDB tables filled from the sequence engine (seq_1_to_N).
std::vector<std::string> MariaDbTables(int rows, int previewRows) {
  // The count becomes part of a table name, seq_1_to_100000 by default, so it has to be spliced
  // into the SQL as text.
  const std::string wideRows = std::to_string(rows);
  const std::string previewCount = std::to_string(previewRows);
  // The order matters because main runs these by index: 0 and 1 create and fill the wide table, 2
  // and 3 the preview table.
  return {
      // Eight columns of the usual kinds: integer, two texts, double, date,
      // timestamp, small integer, numeric.
      "CREATE TABLE wide (id INT, name VARCHAR(40), city VARCHAR(40), price DOUBLE, born DATE, seen DATETIME, "
      "small SMALLINT, amount DECIMAL(12,2))",
      "INSERT INTO wide SELECT seq, CONCAT('name ', seq), CONCAT('city of ', seq % 1000), seq * 1.25, "
      "DATE_ADD('2000-01-01', INTERVAL seq % 9000 DAY), TIMESTAMPADD(SECOND, seq, '2010-01-01 00:00:00'), "
      "seq % 30000, seq / 7 FROM seq_1_to_" + wideRows,
      "CREATE TABLE preview (id INT, a VARCHAR(40), b VARCHAR(40), c VARCHAR(40), d INT, e INT, f SMALLINT, "
      "g VARCHAR(40), h DOUBLE, i VARCHAR(40))",
      "INSERT INTO preview SELECT seq, CONCAT('name ', seq), CONCAT('b', seq), CONCAT('c', seq), seq * 2, seq % 99991, "
      "seq % 7, CONCAT('g', seq), seq * 1.5, CONCAT('i', seq) FROM seq_1_to_" + previewCount,
  };
}

}  // namespace

// Prepares a private folder and ODBC configuration, measures SQLite, then MariaDB unless it is
// switched off, and removes the folder. A database that cannot be reached is reported and passed
// over, and the exit code stays 0.
int main(int argc, char** argv) {
  int rows = 100000;
  int previewRows = 1000000;
  bool mariadb = true;
  for (int i = 1; i < argc; ++i) {
    // An option that takes a value counts only when another argument follows; a trailing --rows,
    // like an unknown word, is ignored and the default stays.
    if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--preview-rows") && i + 1 < argc) previewRows = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-mariadb")) mariadb = false;
  }

  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char folderTemplate[] = "/tmp/tavrin-db-bench-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  // The PostgreSQL server the harness script starts runs as its own user.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  // The script gets this path as its folder, and the MariaDB data source below looks for its
  // socket in it, so the two have to agree.
  const std::string servers = folder + "/servers";
  {
    // The streams are temporaries that close at the end of their statement, so both files are
    // complete on disk before the driver manager reads them.
    std::ofstream(folder + "/odbcinst.ini")
        << "[SQLite3]\nDriver=" TAVRIN_ODBC_DRIVERS "/libsqlite3odbc.so\n\n"
        << "[MariaDB Unicode]\nDriver=" TAVRIN_ODBC_DRIVERS "/libmaodbc.so\n\n";
    std::ofstream(folder + "/odbc.ini") << "[BenchSqlite]\nDriver=SQLite3\nDatabase=" << folder << "/bench.db\n\n"
                                        << "[BenchMariaDB]\nDriver=MariaDB Unicode\nSocket=" << servers
                                        << "/mysql.sock\nDatabase=tavrin\n\n";
  }
  // Both variables must be set before the first connection. ODBCSYSINI leads unixODBC to the files
  // just written, and ODBCINI names a user file that is not created here, which keeps the data
  // sources of whoever runs this out of the measurement.
  setenv("ODBCSYSINI", folder.c_str(), 1);
  setenv("ODBCINI", (folder + "/user-odbc.ini").c_str(), 1);

  {
    CAppContext context;
    COdbcConnection sqlite(context);
    std::string error;
    if (!sqlite.Connect("TAVRINDSN", 0, "BenchSqlite", "", "", &error)) {
      std::printf("SQLite: %s\n", error.c_str());
    } else {
      const SQLHDBC dbc = sqlite.GetConnectionHandle();
      Execute(dbc,
              "CREATE TABLE wide (id INTEGER, name VARCHAR(40), city VARCHAR(40), price DOUBLE, born DATE, "
              "seen TIMESTAMP, small SMALLINT, amount NUMERIC(12,2))");
      // A recursive query counts from 1 to rows inside one INSERT, so SQLite commits once and not
      // once per row. The modulo keeps the dates in range: n = 9000 gives 2000-01-01 again.
      const double fill = Seconds([&] {
        Execute(dbc,
                "INSERT INTO wide WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
                    std::to_string(rows) +
                    ") SELECT n, 'name ' || n, 'city of ' || (n % 1000), n * 1.25, date('2000-01-01', '+' || (n % "
                    "9000) || ' days'), datetime('2010-01-01', '+' || n || ' seconds'), n % 30000, n / 7.0 FROM s");
      });
      std::printf("SQLite table of %d rows made in %.2f s\n", rows, fill);
      CompareRecordBuilding("SQLite", dbc, "SELECT * FROM wide");
    }
  }

  if (mariadb) {
    // The script's output is discarded and only its exit status decides whether MariaDB is
    // measured or skipped.
    const std::string start = std::string(TAVRIN_SERVERS_SCRIPT) + " start " + servers + " > /dev/null 2>&1";
    if (std::system(start.c_str()) != 0) {
      std::printf("MariaDB: the servers did not start; skipped\n");
    } else {
      CAppContext context;
      COdbcConnection connection(context);
      std::string error;
      if (!connection.Connect("TAVRINDSN", 0, "BenchMariaDB", "tavrin", "", &error)) {
        std::printf("MariaDB: %s\n", error.c_str());
      } else {
        const SQLHDBC dbc = connection.GetConnectionHandle();
        const std::vector<std::string> tables = MariaDbTables(rows, previewRows);
        // Each table is filled just before its own measurement, and the fill time is printed
        // separately from the figures being compared.
        double fill = Seconds([&] {
          Execute(dbc, tables[0]);
          Execute(dbc, tables[1]);
        });
        std::printf("MariaDB table of %d rows made in %.2f s\n", rows, fill);
        CompareRecordBuilding("MariaDB", dbc, "SELECT * FROM wide");
        fill = Seconds([&] {
          Execute(dbc, tables[2]);
          Execute(dbc, tables[3]);
        });
        std::printf("MariaDB table of %d rows made in %.2f s\n", previewRows, fill);
        PreviewPattern(dbc, "SELECT * FROM preview");
        // Ends the session while the server is still running, as the stop command follows.
        connection.Disconnect();
      }
    }
    // Runs after a failed start too, so servers that came up before the failure are also told to
    // stop.
    const std::string stop = std::string(TAVRIN_SERVERS_SCRIPT) + " stop " + servers + " > /dev/null 2>&1";
    std::system(stop.c_str());
  }
  // Comes last because the servers' folder lies inside this one and is in use until they have
  // stopped.
  fs::remove_all(folder);
  return 0;
}
