// The changes made to the settings model, counted: every member of a model
// object that changes a value a project file holds counts one (the project's
// own fields, its children and their elements, of every project object of
// this library, on every thread). Whoever keeps something derived from the
// model (a project's knowledge that it holds exactly what its file holds, a
// lookup index) keeps the count it was made at: while the count is the same,
// nothing in the model has changed.
#pragma once

#include <cstdint>

namespace settings {

std::uint64_t ModelChangeCount();
void CountModelChange();

}  // namespace settings
