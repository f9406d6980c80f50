// MOBRIX: the desktop program. Without a display it says how to start it
// under a virtual one instead of failing with Qt's platform error.
#include <cstdio>
#include <cstdlib>

#include "MOBRIXApp.h"
#include "MOBRIXView.h"
#include "ShellApplication.h"

namespace {
bool haveDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;  // the caller chose a platform (offscreen, xcb, wayland)
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "MOBRIX: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Start it on a desktop, or under a virtual display:\n"
                     "  xvfb-run -s \"-screen 0 1280x1024x24\" %s\n",
                     argv[0]);
        return 2;
    }
    CShellApplication application(argc, argv);
    CMOBRIXApp app;
    app.SetViewFactory([](CMOBRIXDoc* document, QWidget* parent) -> CDocumentView* {
        return new CMOBRIXView(document, parent);
    });
    return app.Run();
}
