// The library's COM module: its object map, AppID and lock count.
#pragma once

#include <span>

#include "VelmoraLib_h.h"
#include "com/atl.h"

class CVelmoraModule : public com::Module {
public:
    explicit CVelmoraModule(std::span<com::ObjectEntry> objects);

    // The type library the classes' IDispatch is described by.
    static const GUID& Libid() { return LIBID_VelmoraLib; }
};

// The one module of the library (defined with the object map).
extern CVelmoraModule theModule;
