// Job files come from anywhere: parsing never crashes, and a job that parses
// is written back and read again to the same job.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/handheld/ExportJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tavrin::ExportJob job;
  std::string error;
  if (!tavrin::ParseExportJob(text, job, error)) return 0;
  tavrin::ExportJob again;
  if (!tavrin::ParseExportJob(tavrin::FormatExportJob(job), again, error)) std::abort();
  if (again.source != job.source || again.table != job.table || again.sql != job.sql || again.name != job.name ||
      again.edition != job.edition || again.output != job.output || again.device != job.device ||
      again.user != job.user || again.check != job.check)
    std::abort();
  return 0;
}
