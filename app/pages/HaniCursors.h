// The image settings page's cursors over the picture, drawn by the program:
// 105 adds a compared area (a cross with a red square), 373 an excluded area
// (a cross with a blue hatched square), 371 selects (a plain cross).
#pragma once

#include <QCursor>

QCursor HaniCursor(int id);
