#pragma once
// Whether a table's file can be replaced by a write, and the files that
// belong to it (memo and index files beside it).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// The names in a folder (empty when it cannot be listed).
std::vector<std::string> FolderNames(const std::string& folder);

// The file beside `path` named like it with the first of `extensions` (lower
// case, without the dot) that exists in any letter case among `names` (the
// first in sorted order when several differ only in case); the full path,
// or empty when there is none.
std::string SiblingFile(const std::string& path, const std::vector<std::string>& names,
                        std::initializer_list<std::string_view> extensions);

// The names among a folder's `names` that are dBase memo and index files
// (.dbt, .fpt, .mdx, .cdx), picked once for all tables of the folder.
std::vector<std::string> CompanionFileNames(const std::vector<std::string>& names);

// Why the table at `path` cannot be changed, for the user, or empty when it
// can: a link or special file (the table's or, for dBase, its memo file's
// among `companions`), no write permission on it or its folder, or (dBase)
// an index file among `companions` that a write would leave out of date.
std::string TableWriteBlocker(const std::string& path, const std::vector<std::string>& companions);

}  // namespace tavrin
