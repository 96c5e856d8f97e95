#pragma once
// Reads one stream out of a compound file (the OLE2 container of .xls files):
// header, sector allocation table with its extension sectors, the directory
// and the mini stream for small streams. Every sector number and length is
// checked against the file, so a damaged container yields an error message
// instead of a read out of bounds or an endless chain.
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct CompoundStreamResult {
  std::string bytes;
  // With `inPlace`, a stream stored in consecutive sectors is not copied:
  // this views it inside the file (and bytes stays empty).
  std::string_view view;
  std::string error;  // empty on success
  std::string_view Stream() const { return view.data() ? view : std::string_view(bytes); }
};

// True when the bytes start with the compound-file signature.
bool IsCompoundFile(std::string_view file);

// The contents of the first stream whose name is one of `names` (compared
// without regard to case, in the order given).
CompoundStreamResult ReadCompoundStream(std::string_view file, const std::vector<std::string>& names,
                                        bool inPlace = false);

}  // namespace tavrin
