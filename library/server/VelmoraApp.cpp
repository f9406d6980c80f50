#include "server/VelmoraApp.h"

#include "common/InitData.h"
#include "common/Log.h"

BOOL CVelmoraApp::InitInstance() {
    // The library registers no class factories of its own as running objects,
    // and its base initialisation has nothing to do.
    CMBXInitData::LoadFile();
    WriteLog(QStringLiteral("F"), QStringLiteral("CVelmoraApp::InitInstance"));
    return TRUE;
}

// Load order: settings object and log paths (1000-1002), the module (1100),
// the application object, then its InitInstance.
CVelmoraApp theApp __attribute__((init_priority(1200)));

namespace {

struct InitInstanceAtLoad {
    InitInstanceAtLoad() { theApp.InitInstance(); }
} initInstanceAtLoad __attribute__((init_priority(1201)));

}  // namespace
