/*
 * Reports the machine's physical memory in bytes, or 0 when sysconf cannot tell.
 */
#include "win/physicalmemory.h"

#include <unistd.h>

qint64 PhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}
