#include <gtest/gtest.h>

#include "desktop/device/DeviceText.h"

namespace tavrin {
namespace {

TEST(DeviceText, FirstUnitsNeverSplitsASurrogatePair) {
  const std::u16string text = u"ab\U0001F600c";  // a, b, a surrogate pair, c
  const struct {
    size_t units;
    std::u16string expected;
  } cases[] = {
      {0, u""},
      {2, u"ab"},
      {3, u"ab"},  // would end on the high surrogate
      {4, u"ab\U0001F600"},
      {5, text},
      {99, text},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstUnits(text, c.units), c.expected) << c.units;
}

TEST(DeviceText, NulTerminatedTextOrNull) {
  EXPECT_EQ(FromDeviceText(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(FromDeviceText(u"C:\u00E9"), "C:\xC3\xA9");
}

}  // namespace
}  // namespace tavrin
