#pragma once
// The remote API of the desktop synchronisation software for Windows Mobile
// devices, as the program uses it: a library loaded by name ("rapi.dll",
// rapi.so here) whose functions are looked up by name just before use. Texts
// are UTF-16; device paths have the device's own form ("\IPSM\My Documents").
// This build acts on the first connected Windows Mobile device of the
// simulated device store.
#include <cstdint>

namespace tavrin {

using CeHandle = void*;
using CeKey = uintptr_t;
using CeResult = int32_t;  // 0 success (S_OK / ERROR_SUCCESS)
using CeBool = int32_t;

// The invalid handle value of the remote API (all bits set).
inline CeHandle const kCeInvalidHandle = reinterpret_cast<CeHandle>(static_cast<intptr_t>(-1));
inline constexpr CeKey kCeCurrentUser = 0x80000001;
inline constexpr CeResult kCeFail = static_cast<CeResult>(0x80004005);
inline constexpr CeResult kCeErrorFileNotFound = 2;
inline constexpr CeResult kCeErrorMoreData = 234;
inline constexpr CeResult kCeErrorNotConnected = 1167;

inline constexpr uint32_t kCeGenericWrite = 0x40000000;
inline constexpr uint32_t kCeGenericRead = 0x80000000;
inline constexpr uint32_t kCeShareRead = 0x00000001;
inline constexpr uint32_t kCeCreateAlways = 2;
inline constexpr uint32_t kCeOpenExisting = 3;
inline constexpr uint32_t kCeAttributeNormal = 0x80;
inline constexpr uint32_t kCeAttributeDirectory = 0x10;
inline constexpr uint32_t kCeRegBinary = 3;

struct CeRapiInitRecord {
  uint32_t size;    // 12
  uint32_t event;   // not used here: the connection is made at once
  int32_t result;
};
static_assert(sizeof(CeRapiInitRecord) == 12);

struct CeFindData {
  uint32_t attributes;
  uint32_t sizeHigh;
  uint32_t sizeLow;
  uint32_t objectId;
  char16_t fileName[260];
};

extern "C" {
using CeRapiInitExFunction = CeResult (*)(CeRapiInitRecord* init);
using CeRapiUninitFunction = CeResult (*)();
using CeCreateFileFunction = CeHandle (*)(const char16_t* name, uint32_t access, uint32_t share, void* security,
                                          uint32_t creation, uint32_t attributes, CeHandle templateFile);
using CeWriteFileFunction = CeBool (*)(CeHandle file, const void* data, uint32_t size, uint32_t* written,
                                       void* overlapped);
using CeCloseHandleFunction = CeBool (*)(CeHandle handle);
using CeRegCreateKeyExFunction = CeResult (*)(CeKey root, const char16_t* subKey, uint32_t reserved,
                                              char16_t* keyClass, uint32_t options, uint32_t access, void* security,
                                              CeKey* key, uint32_t* disposition);
using CeRegQueryValueExFunction = CeResult (*)(CeKey key, const char16_t* valueName, uint32_t* reserved,
                                               uint32_t* type, uint8_t* data, uint32_t* size);
using CeRegSetValueExFunction = CeResult (*)(CeKey key, const char16_t* valueName, uint32_t reserved, uint32_t type,
                                             const uint8_t* data, uint32_t size);
using CeRegCloseKeyFunction = CeResult (*)(CeKey key);
using CeFindFirstFileFunction = CeHandle (*)(const char16_t* pattern, CeFindData* found);
using CeFindNextFileFunction = CeBool (*)(CeHandle search, CeFindData* found);
using CeFindCloseFunction = CeBool (*)(CeHandle search);
}

}  // namespace tavrin
