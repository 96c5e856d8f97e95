#pragma once
// The one place where Windows names of deliverables and outside libraries
// become the names used here, so the program, the Installer and the
// Uninstaller agree: ".exe" -> no suffix, ".dll" -> ".so", ".lnk" ->
// ".desktop", ".bat" -> ".sh", ".chm" -> ".html". The suffix is compared
// without regard to case; any other name is returned unchanged.
#include <string>
#include <string_view>

namespace tavrin {

std::string PlatformFileName(std::string_view windowsName);

}  // namespace tavrin
