// CVelmoraApp: the library's application object. Its InitInstance runs once,
// when the library is loaded.
#pragma once

#include "com/types.h"

class CVelmoraApp {
public:
    // Reads the settings file (the log level holds until the process ends)
    // and writes its trace line. Always TRUE.
    BOOL InitInstance();
};

extern CVelmoraApp theApp;
