// Hallbrin: the instructor's class server.
#include <QApplication>

#include "frmhallbrin.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hallbrin"));
    classserver::frmHallbrin window;
    if (!window.Form_Load()) return 1;   // another Hallbrin runs on this data folder
    window.show();
    return app.exec();
}
