#pragma once
// The program's icon, drawn once (a handheld with a table on its screen).
#include <QIcon>

namespace tavrin {

QIcon AppIcon();

}  // namespace tavrin
