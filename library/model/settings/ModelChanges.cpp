/*
 * Keeps the model change count in one process-wide atomic counter, read and bumped with relaxed
 * ordering.
 */
#include "model/settings/ModelChanges.h"

#include <atomic>

namespace settings {
namespace {
std::atomic<std::uint64_t> changes{0};
}  // namespace

std::uint64_t ModelChangeCount() { return changes.load(std::memory_order_relaxed); }

void CountModelChange() { changes.fetch_add(1, std::memory_order_relaxed); }

}  // namespace settings
