#pragma once
// Checks of a window's layout as the user sees it with the fonts the
// program really gets: texts that do not fit their control, and visible
// controls that lie over one another.
#include <string>
#include <vector>

class QWidget;

namespace tavrin::test {

// Visible labels, buttons, radios and check boxes below root whose text is
// wider than the control shows, and list lines wider than their list; one
// description each ("label 'Select File or DSN:' needs 104 px, has 85").
std::vector<std::string> ClippedTexts(const QWidget& root);

// Pairs of visible controls among root's direct children that overlap
// (group boxes, which frame others, and widgets without size are left
// out); one description each.
std::vector<std::string> OverlappingControls(const QWidget& root);

}  // namespace tavrin::test
