// The pages' images, drawn by the program: 320, the tree's group-node icon
// (a closed folder), and 312, the mark beside a required field's label.
#pragma once

#include <QIcon>
#include <QPixmap>

QIcon TreeGroupIcon();
QPixmap RequiredMark();
