#pragma once
// Paths on the PC side use '/'. Texts that belong to devices keep their own
// backslashes and never pass through here.
#include <string>
#include <string_view>

namespace tavrin {

// Joins a folder and a relative name with exactly one '/' between them.
// An empty folder yields the name itself.
std::string JoinPath(std::string_view folder, std::string_view name);

// The current directory, as the program records it at start-up; empty when
// it cannot be read.
std::string CurrentDirectory();

// The folder of the running program's executable (/proc/self/exe), so that a
// program finds the files installed beside it wherever it is started from;
// empty when it cannot be read.
std::string ProgramFolder();

// The folder a program works in: the current directory when it holds the
// named file (a started-in-place run, as from the build's stage folder), else
// the program's own folder when that holds it (started through a link on
// PATH or a menu entry), else the current directory.
std::string WorkingFolderHolding(std::string_view fileName);

// The path made absolute (against the current directory) and lexically
// normal: no "." or ".." parts, no doubled or trailing '/'. Symbolic links are
// kept as the user named them. Empty when the path is empty, holds a NUL or
// the current directory cannot be read.
std::string AbsoluteNormalPath(std::string_view path);

// True when the path is already what AbsoluteNormalPath makes of it.
bool IsAbsoluteNormalPath(std::string_view path);

// True when a name taken from outside input (a string database, the registry,
// a device) is safe to use as a relative path below a folder: not empty, not
// absolute, no ".." component and no NUL.
bool IsSafeRelativePath(std::string_view name);

// True when the name is a single path part: IsSafeRelativePath and no '/'.
bool IsSafePathPart(std::string_view name);

}  // namespace tavrin
