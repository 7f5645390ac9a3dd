#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GuiResources.h"
#include "ProgramLog.h"
#include "Prompt.h"
#include "QtTessaly.h"
#include "StopSignals.h"

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt aborts where it finds no platform to draw on; saying so first lets a
// script or a user see why, with an ordinary failure status.
bool hasPlatform(int argc, char** argv) {
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!hasPlatform(argc, argv)) {
        std::fprintf(stderr,
                     "QtTessaly: no display (DISPLAY and WAYLAND_DISPLAY are empty); start it on a desktop, "
                     "under xvfb-run -a, or with QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    Prompt::keepQtSettingsInMemory();
    QApplication app(argc, argv);
    initGuiResources();
    startProgramLog();
    QtTessaly window;
    new StopSignals(&window, [] { QApplication::quit(); });
    window.show();
    return app.exec();
}
