// The program's icon, compiled in from data/icons (app/icons.qrc).
#pragma once

#include <QIcon>

// The icon in its eight sizes (16 to 256 pixels). Its files are read the
// first time a picture of it is asked for, not when it is made: a window
// can carry it from its creation without a start that waits for them.
QIcon ProgramIcon();
