/*
 * Sizes the work-ahead memory budget from the machine's physical memory.
 */
#include "common/WorkAhead.h"

#include <algorithm>

#include "win/physicalmemory.h"

qint64 WorkAheadBudget() {
    constexpr qint64 kMiB = 1 << 20;
    return std::clamp(PhysicalMemory() / 16, 64 * kMiB, 512 * kMiB);
}
