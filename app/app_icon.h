// The program's icon, drawn at start-up: a stack of pages with lines of text on a blue tile and an orange
// mark for the batch operation, in the two sizes that the window and the about page use.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace app {

// Returns the icon drawn at size x size pixels (16 and 32 are the sizes in use; any size works).
QPixmap DrawAppIcon(int size);
// Returns the application icon with its 16 and 32 pixel images.
QIcon AppIcon();

}  // namespace app
