#include "odbc-driver/FolderProvider.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/CsvFormat.h"
#include "odbc-driver/DbfFormat.h"
#include "odbc-driver/DbfWriter.h"
#include "odbc-driver/MappedFile.h"
#include "odbc-driver/ReplacementFile.h"
#include "odbc-driver/SchemaIni.h"
#include "odbc-driver/TableFileCheck.h"
#include "odbc-driver/TextWriter.h"

namespace tavrin {
namespace {

std::string Extension(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot + 1));
}

// Reads a whole small file (schema.ini); empty when absent.
std::string ReadSmallFile(const std::string& path) {
  std::string error;
  auto file = CMappedFile::Open(path, error);
  return file ? std::string(file->Data()) : std::string();
}

// The memo file beside a table: stem.fpt, else stem.dbt, in any letter case
// (the first name in sorted order when several differ only in case); empty
// when there is none. Looked up whenever the table is opened or written,
// since a write may have created one after the folder was listed.
std::string FindMemoFile(const std::string& dbfPath) {
  return SiblingFile(dbfPath, FolderNames(FolderOf(dbfPath)), {"fpt", "dbt"});
}

// The schema.ini of a folder; empty when there is none.
std::string ReadSchemaIni(const std::string& folder) {
  std::string schema = ReadSmallFile(folder + "/schema.ini");
  if (schema.empty()) schema = ReadSmallFile(folder + "/Schema.ini");
  if (schema.empty()) schema = ReadSmallFile(folder + "/SCHEMA.INI");
  return schema;
}

// Code pages from beside a table: CharacterSet in the folder's schema.ini
// section of the table file, and the table's .cpg file (any letter case).
DbfCodePageHints CodePageHints(const std::string& folder, const std::string& dbfPath) {
  DbfCodePageHints hints;
  std::string fileName = dbfPath.substr(dbfPath.rfind('/') + 1);
  std::string schema = ReadSchemaIni(folder);
  TextFormat section;
  if (!schema.empty() && ApplySchemaIni(schema, fileName, section)) hints.forced = section.codePage;
  std::string cpg = SiblingFile(dbfPath, FolderNames(FolderOf(dbfPath)), {"cpg"});
  if (!cpg.empty()) hints.cpgFile = CodePageOfCpgText(ReadSmallFile(cpg).substr(0, 64));
  return hints;
}

// A source that keeps the mapped files of its table alive.
struct DbfFiles {
  std::shared_ptr<CMappedFile> dbf, memo;
};

}  // namespace

std::unique_ptr<CFolderProvider> CFolderProvider::Open(const std::string& folder, bool dbase, bool text, std::string& error) {
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "could not open the folder '" + folder + "'" + (folder.empty() ? "" : ": " + std::string(std::strerror(errno ? errno : ENOTDIR)));
    return nullptr;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    error = "could not open the folder '" + folder + "': " + std::strerror(errno);
    return nullptr;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) names.emplace_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  // Temporaries of writers that were killed before they could rename them.
  RemoveStaleReplacements(folder, names);
  const std::vector<std::string> companions = CompanionFileNames(names);

  auto provider = std::unique_ptr<CFolderProvider>(new CFolderProvider);
  provider->folder_ = folder;
  provider->dbase_ = dbase;
  provider->text_ = text;
  std::string base = folder.back() == '/' ? folder : folder + "/";
  std::set<std::string> seen;
  for (const auto& n : names) {
    std::string ext = Extension(n);
    TableEntry t;
    if (dbase && ext == "dbf" && n.size() > 4) {
      t.name = n.substr(0, n.size() - 4);
    } else if (text && (ext == "txt" || ext == "csv")) {
      t.name = n;
    } else {
      continue;
    }
    if (!seen.insert(AsciiLower(t.name)).second) continue;
    t.path = base + n;
    t.readOnlyReason = TableWriteBlocker(t.path, companions);
    t.writable = t.readOnlyReason.empty();
    provider->tables_.push_back(std::move(t));
  }
  return provider;
}

std::unique_ptr<CTableSource> CFolderProvider::OpenTable(const TableEntry& table, std::string& error) {
  auto file = CMappedFile::Open(table.path, error);
  if (!file) return nullptr;
  if (Extension(table.path) == "dbf") {
    auto files = std::make_shared<DbfFiles>();
    files->dbf = file;
    std::string_view memoData;
    MemoKind kind = MemoKind::None;
    std::string memoPath = FindMemoFile(table.path);
    if (!memoPath.empty()) {
      std::string memoError;
      files->memo = CMappedFile::Open(memoPath, memoError);
      if (files->memo) {
        memoData = files->memo->Data();
        std::uint8_t version = file->Data().empty() ? 0 : static_cast<std::uint8_t>(file->Data()[0]);
        kind = MemoKindFor(version, Extension(memoPath));
      }
    }
    auto source = std::make_unique<CDbfTableSource>(file->Data(), memoData, kind, files);
    CMappedFile* mapped = file.get();
    source->SetProgressHook([mapped](std::size_t offset) { mapped->ReleaseBefore(offset); });
    if (!source->Open(CodePageHints(folder_, table.path))) {
      error = "the dBase file '" + table.path + "' cannot be read: " + source->GetError();
      return nullptr;
    }
    return source;
  }
  auto source = std::make_unique<CCsvTableSource>(file->Data(), TextFormatFor(table), file);
  CMappedFile* mapped = file.get();
  source->SetProgressHook([mapped](std::size_t offset) { mapped->ReleaseBefore(offset); });
  if (!source->Open()) {
    error = "the text file '" + table.path + "' cannot be read: " + source->GetError();
    return nullptr;
  }
  return source;
}

TextFormat CFolderProvider::TextFormatFor(const TableEntry& table) const {
  TextFormat format;
  format.sniffDelimiter = Extension(table.path) == "txt";
  std::string schema = ReadSchemaIni(folder_);
  if (!schema.empty()) ApplySchemaIni(schema, table.name, format);
  return format;
}

bool CFolderProvider::DescribeTable(const TableEntry& table, std::vector<SourceColumn>& columns, std::string& error) {
  if (Extension(table.path) != "dbf") return CTableProvider::DescribeTable(table, columns, error);
  // The header alone: no memo file is looked for or opened.
  auto file = CMappedFile::Open(table.path, error);
  if (!file) return false;
  CDbfTableSource source(file->Data(), {}, MemoKind::None, file);
  if (!source.Open(CodePageHints(folder_, table.path))) {
    error = "the dBase file '" + table.path + "' cannot be read: " + source.GetError();
    return false;
  }
  columns = source.GetColumns();
  return true;
}

std::unique_ptr<CPendingWrite> CFolderProvider::PrepareWrite(const TableEntry& table, CTableSource& rows, std::string& error) {
  if (!table.writable) return CTableProvider::PrepareWrite(table, rows, error);
  // The folder may have changed since it was listed (an index file added,
  // a writer killed).
  std::vector<std::string> names = FolderNames(folder_);
  RemoveStaleReplacements(folder_, names);
  std::string blocker = TableWriteBlocker(table.path, CompanionFileNames(names));
  if (!blocker.empty()) {
    error = "the table '" + table.name + "' is read-only: " + blocker;
    return nullptr;
  }
  if (Extension(table.path) != "dbf") return PrepareTextWrite(table.path, TextFormatFor(table), rows, error);
  std::string memoPath = FindMemoFile(table.path);
  {
    // A table whose memo file is missing is not written back: its memo
    // texts would be lost. (The dBase II layout is refused with the other
    // read-only tables, when the folder is listed.)
    auto file = CMappedFile::Open(table.path, error);
    if (!file) return nullptr;
    DbfHeader header;
    if (ParseDbfHeader(file->Data(), header, error)) {
      if (header.hasMemoFields && memoPath.empty() && DbfReferencesMemo(file->Data(), header)) {
        error = "the memo file of the table '" + table.name + "' is missing; writing the table would lose its memo texts";
        return nullptr;
      }
    }
  }
  return PrepareDbfWrite(table.path, memoPath, rows, error, CodePageHints(folder_, table.path));
}

}  // namespace tavrin
