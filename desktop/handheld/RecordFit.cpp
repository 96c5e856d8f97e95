#include "desktop/handheld/RecordFit.h"

#include <algorithm>

#include "container/ByteOrder.h"
#include "desktop/handheld/FieldCodes.h"

namespace tavrin {

RecordFitResult FitRecord(std::vector<uint8_t>& record, const std::vector<uint16_t>& codes) {
  if (record.size() <= kMaxRecordLength) return RecordFitResult::Fits;
  const size_t count = codes.size();
  const size_t tableLength = 2 * count;
  if (record.size() < tableLength) return RecordFitResult::Malformed;

  // The reader's offsets are 16-bit, so in a record this long they cannot
  // reach the later values; the values are found by walking them in order
  // instead: fixed widths by code, texts up to their zero byte.
  struct Span {
    size_t start;
    size_t length;      // bytes of the value as stored (for a text: without its zero byte)
    bool text;
  };
  std::vector<Span> spans;
  spans.reserve(count);
  size_t at = tableLength;
  for (size_t j = 0; j < count; ++j) {
    if (IsTextFieldCode(codes[j])) {
      const auto zero = std::find(record.begin() + static_cast<std::ptrdiff_t>(at), record.end(), 0);
      if (zero == record.end()) return RecordFitResult::Malformed;
      const size_t length = static_cast<size_t>(zero - record.begin()) - at;
      spans.push_back({at, length, true});
      at += length + 1;
    } else {
      const size_t width = FixedValueWidth(codes[j]);
      if (at + width > record.size()) return RecordFitResult::Malformed;
      spans.push_back({at, width, false});
      at += width;
    }
  }
  if (at != record.size()) return RecordFitResult::Malformed;

  size_t fixedBytes = tableLength;
  size_t longest = 0;
  for (const Span& span : spans) {
    fixedBytes += span.text ? 1 : span.length;
    if (span.text) longest = std::max(longest, span.length);
  }
  if (fixedBytes > kMaxRecordLength) return RecordFitResult::TooLarge;
  const size_t room = kMaxRecordLength - fixedBytes;
  auto textBytesWithCap = [&](size_t cap) {
    size_t total = 0;
    for (const Span& span : spans)
      if (span.text) total += std::min(span.length, cap);
    return total;
  };
  // The largest common cap that fits.
  size_t low = 0;
  size_t high = longest;
  while (low < high) {
    const size_t middle = low + (high - low + 1) / 2;
    if (textBytesWithCap(middle) <= room) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const size_t cap = low;

  std::vector<uint8_t> fitted(tableLength, 0);
  fitted.reserve(kMaxRecordLength);
  for (size_t j = 0; j < count; ++j) {
    const Span& span = spans[j];
    PutUInt16BE(fitted.data() + 2 * j, static_cast<uint16_t>(fitted.size()));
    const size_t length = span.text ? std::min(span.length, cap) : span.length;
    fitted.insert(fitted.end(), record.begin() + static_cast<std::ptrdiff_t>(span.start),
                  record.begin() + static_cast<std::ptrdiff_t>(span.start + length));
    if (span.text) fitted.push_back(0);
  }
  record.swap(fitted);
  return RecordFitResult::Cut;
}

}  // namespace tavrin
