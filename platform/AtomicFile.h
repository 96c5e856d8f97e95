#pragma once
// Writing a small file so that readers see either the old or the new content,
// never a part: the content goes into a temporary file in the same folder,
// which is then renamed over the target.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavrin {

// Creates the target's folder when missing. On failure the target is left as
// it was and error says why.
bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode, std::string& error);

}  // namespace tavrin
