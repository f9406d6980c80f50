// The toolbar's 24 x 24 images, drawn by the program: settings (32773),
// project selection (57601) and About (57664).
#pragma once

#include <QIcon>

#include "com/types.h"

QIcon ToolbarIcon(UINT command);
