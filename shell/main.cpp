// main.cpp - start-up of the game.
#include "UnitFunc.h"

#include <QApplication>
#include <QLabel>

// The organization and application names are set first, right after the QApplication exists.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orbelin");
    QApplication::setApplicationName("Velmora");
    // The label reads "Velmora " followed by whatever FileVersionText returns for the running
    // executable's own path.
    QLabel window(QString("Velmora %1").arg(velmora::FileVersionText(QCoreApplication::applicationFilePath())));
    window.setWindowTitle("Velmora");
    window.resize(799, 600);
    window.show();
    return app.exec();
}
