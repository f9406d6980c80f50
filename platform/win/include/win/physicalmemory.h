// The machine's physical memory, which the memory limits of image decoding
// and of work done ahead are shares of.
#pragma once

#include <QtGlobal>

// In bytes; 0 when the system does not tell.
qint64 PhysicalMemory();
