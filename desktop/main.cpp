// The desktop program: starts in the current directory, which holds HV_ST.INI.
#include <QApplication>
#include <QIcon>

#include "desktop/app.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/startup.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    rr::InitShellResources();
    rr::InstallDialogFont();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/shell/video.png")));
    rr::Start(rr::TheApp());
    return 0;
}
