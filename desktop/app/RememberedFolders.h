#pragma once
// The folders the user last opened a file from (Browse) and last saved a
// handheld database into (Save As), kept in the program's registry store so
// that the file dialogs open there again, in this run and the next.
#include <string>

namespace tavrin {

enum class FolderUse { Open, Save };

// The remembered folder, or empty when none is kept or it no longer exists.
std::string RememberedFolder(FolderUse use);
// Keeps the folder of a chosen file.
void RememberFolderOf(FolderUse use, const std::string& filePath);

}  // namespace tavrin
