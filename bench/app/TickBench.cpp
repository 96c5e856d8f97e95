// Ticking a 65,000-row table in the main window (offscreen): from the tick
// (the table list's deferred selection handler) to the filled field list and
// the preview grid showing the rows, for a SQLite data source and a dBase
// folder. Median and minimum of 7 ticks, each on a fresh window.
// Usage: bench_app_tick [--rows N] [--keep] [WORK-FOLDER]
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/export/BenchData.h"
#include "bench/export/BenchRun.h"
#include "desktop/app/EditableListCtrl.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/TavrinDlg.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace tavrin;

// One tick of `table` after opening the source with `open`; milliseconds,
// or a negative value when the window did not show the rows.
double TimeTick(const std::function<bool(test::CAppFixture&)>& open, const QString& table, int rows) {
  test::CAppFixture fx(3, "tick-window");
  if (!open(fx)) return -1;
  auto* tables = fx.Control<CCheckList>(kIdTableList);
  int row = -1;
  for (int r = 0; r < tables->topLevelItemCount(); ++r)
    if (tables->topLevelItem(r)->text(0) == table) row = r;
  if (row < 0) return -1;
  tables->ClickRow(row);
  fx.window->TableTimer().stop();  // the deferral itself is not the work being timed
  const auto start = std::chrono::steady_clock::now();
  fx.window->OnTableSelectionChanged();
  QCoreApplication::processEvents();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  auto* grid = fx.Control<CPreviewGridCtrl>(kIdPreviewGrid);
  if (grid->Model().rowCount() < rows) {
    std::fprintf(stderr, "the grid shows %d rows, not %d\n", grid->Model().rowCount(), rows);
    return -1;
  }
  return ms;
}

void Report(const char* what, std::vector<double> times) {
  std::printf("== ticking a %s table (field list filled, preview shown)\n", what);
  if (times.empty() || *std::min_element(times.begin(), times.end()) < 0) {
    std::printf("FAILED: see the messages above\n");
    return;
  }
  for (std::size_t i = 0; i < times.size(); ++i) std::printf("  run %zu: %.1f ms\n", i + 1, times[i]);
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("tick: median %.1f ms, min %.1f ms (aim <= 50 ms): %s\n", median, times.front(),
              median <= 50 ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  const Options options = ParseOptions(argc, argv, "tick");
  const int rows = options.rows.front();
  const std::string& work = options.work;
  std::filesystem::current_path(work);
  std::vector<std::string> environment = WriteOdbcConfig(work, "");
  for (const std::string& e : environment) putenv(strdup(e.c_str()));
  setenv("TAVRIN_STAGE_DIR", TAVRIN_STAGE_DIR, 1);
  setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
  setenv("TAVRIN_DEVICE_STORE", (work + "/devices").c_str(), 1);
  test::EnsureApplication();

  // A SQLite data source and a dBase folder with the same rows.
  const std::string db = work + "/bench.db";
  Command fill;
  fill.arguments = {"sqlite3", db};
  fill.stdinPath = work + "/fill.sql";
  if (!WriteFillSql(fill.stdinPath, rows, "DOUBLE") || !RunChecked(fill, "filling the SQLite table")) return 1;
  test::AddUserDataSource("BenchSqlite", {"Driver=SQLite3", "Database=" + db});
  std::filesystem::create_directories(work + "/dbase");
  if (!WriteDbf(work + "/dbase/bench.dbf", rows)) return 1;

  auto openSqlite = [](test::CAppFixture& fx) {
    auto* combo = fx.Control<QComboBox>(kIdSourceCombo);
    const int index = combo->findText("BenchSqlite");
    if (index < 0) return false;
    fx.window->OnSourceChosen(index);
    return fx.app.sourceOpen != 0;
  };
  auto openDbase = [&work](test::CAppFixture& fx) {
    fx.prompt.pathAnswers.push_back(work + "/dbase/bench.dbf");
    fx.window->OnBrowse();
    return fx.app.sourceOpen != 0;
  };
  for (const auto& [what, open, table] :
       {std::tuple<const char*, std::function<bool(test::CAppFixture&)>, QString>{"SQLite DSN", openSqlite, "bench"},
        {".dbf", openDbase, "bench"}}) {
    std::vector<double> times;
    TimeTick(open, table, rows);  // warm-up: files in the page cache
    for (int i = 0; i < 7; ++i) times.push_back(TimeTick(open, table, rows));
    Report((std::to_string(rows) + "-row " + what).c_str(), times);
  }
  Finish(options);
  return 0;
}
