// CMBXUtl: the class behind the coclass MBXUtl; IMBXUtl has no members.
#pragma once

#include "VelmoraLib_h.h"
#include "com/atl.h"

class CMBXUtl : public com::CoClass<CMBXUtl, IMBXUtl> {
public:
    HRESULT FinalConstruct();
    void FinalRelease();
};
