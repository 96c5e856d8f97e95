/*
 * Turns a FileBench description into timed comparisons, one for each row count asked for. The data
 * file is written first, then both commands read that same file in turns, and the printed report
 * follows.
 */
#include "bench/export/FileExports.h"

#include <cstdio>
#include <filesystem>

namespace tavrin::bench {

int RunFileBench(const FileBench& bench, int argc, char** argv) {
  const Options options = ParseOptions(argc, argv, bench.name);
  const std::vector<std::string> environment = WriteOdbcConfig(options.work, "");
  bool ok = true;
  for (int rows : options.rows) {
    const std::string folder = options.work + "/" + std::to_string(rows);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + bench.fileName;
    if (!bench.write(path, rows)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    Command ours = ExportCommand(path, bench.tableName, folder + "/ours.pdb", environment);
    ours.stderrPath = folder + "/ours.err";
    Command reference;
    reference.arguments = bench.reference(path);
    reference.stdoutPath = folder + "/reference.out";
    Aims aims = bench.aims;
    // The size is known only after the write, and the memory limit grows with it: a factor of 1.5
    // and a 20 MiB file allow 40 MiB.
    aims.fileBytes = std::filesystem::file_size(path);
    const Comparison figures = Alternate(ours, reference);
    char title[200];
    std::snprintf(title, sizeof title, "%s: %d rows x 10 columns, file %.1f MiB", bench.title, rows,
                  static_cast<double>(aims.fileBytes) / 1048576.0);
    Report(title, ours, reference, figures, aims);
    // A failed comparison makes the exit status 1, yet the later sizes still run.
    ok = ok && figures.ok;
  }
  Finish(options);
  return ok ? 0 : 1;
}

}  // namespace tavrin::bench
