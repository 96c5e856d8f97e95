#pragma once
// Dialog templates give positions in dialog units; Qt places widgets in
// pixels. A dialog unit is a quarter of the dialog font's average letter
// width (the 52 letters A-Z, a-z) horizontally and an eighth of its height
// vertically, rounded as the template engine does.
#include <QFont>
#include <QRect>

namespace tavrin {

class CDialogUnits {
 public:
  explicit CDialogUnits(const QFont& dialogFont);

  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int w, int h) const;
  QSize Size(int w, int h) const { return {X(w), Y(h)}; }

  int BaseX() const { return baseX_; }
  int BaseY() const { return baseY_; }

 private:
  int baseX_ = 1;
  int baseY_ = 1;
};

// Widens a caption placed from a template to its whole text in the font
// it really has (a look-alike of the template's font may be wider); it
// keeps its left edge and never narrows.
void FitToText(QWidget& caption);

// The font of the program's dialog templates: Tahoma 8 points (a
// look-alike where Tahoma is not installed).
QFont TemplateFont(int pointSize = 8, const char* family = "Tahoma");

}  // namespace tavrin
