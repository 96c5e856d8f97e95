#pragma once
// A folder read back from the registry (an installation folder) is used to
// build paths that are written or deleted; it must be absolute and must not
// climb out of itself.
#include <string_view>

namespace tavrin {

// True when the path is absolute, not the root itself, and has no "." or ".."
// part and no NUL.
bool IsSafeAbsoluteFolder(std::string_view path);

}  // namespace tavrin
