#pragma once
// The Palm Desktop install aide as the program uses it: a library loaded by
// name ("InstAide.dll", InstAide.so here) whose functions are looked up by
// name. This build acts on the Palm Desktop users of the simulated device
// store; installing a file puts a copy into the user's install queue.
#include <cstdint>

namespace tavrin {

extern "C" {
// Number of handheld users.
using PltGetUserCountFunction = int32_t (*)();
// Fills buffer with the name of user index (at most *size - 1 bytes and a
// NUL); *size becomes the name's length. 0 on success, -1 for an index out
// of range, -2 when the buffer is too small (*size then holds the length
// needed without the NUL).
using PltGetUserFunction = int32_t (*)(uint32_t index, char* buffer, int16_t* size);
// Marks the file for installation on the user's handheld: 0 on success, -1
// for an unknown user, -2 when the file cannot be read or copied.
using PltInstallFileFunction = int32_t (*)(const char* user, const char* path);
}

}  // namespace tavrin
