/*
 * Keeps the emptier each shelf kind registers once, and lets EmptyAll run them all from any
 * thread.
 */
#include "engine/textline/BufferShelf.h"

namespace BufferShelf {

namespace {

struct Shelves {
    std::mutex mutex;
    std::vector<void (*)()> empties;
};

// Never destroyed, as the shelves themselves.
Shelves& shelves()
{
    static Shelves* const all = new Shelves;
    return *all;
}

}  // namespace

void Register(void (*empty)())
{
    Shelves& all = shelves();
    std::lock_guard lock(all.mutex);
    all.empties.push_back(empty);
}

void EmptyAll()
{
    // The emptiers run on a copy made under the lock, so none of them runs while this mutex is
    // held.
    std::vector<void (*)()> empties;
    {
        Shelves& all = shelves();
        std::lock_guard lock(all.mutex);
        empties = all.empties;
    }
    for (void (*empty)() : empties)
        empty();
}

}  // namespace BufferShelf
