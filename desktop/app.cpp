#include "desktop/app.h"

#include <QtGlobal>

static void InitShellResourceFile() { Q_INIT_RESOURCE(shell); }

namespace rr {

App& TheApp() {
    // Lives for the whole run and is never destroyed, so windows closing at exit still find it.
    static App* app = new App;
    return *app;
}

void InitShellResources() {
    static bool done = false;
    if (done) return;
    done = true;
    InitShellResourceFile();
}

}  // namespace rr
