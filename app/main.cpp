// main.cpp - start of the game.
#include "ProgramStart.h"
#include "ServerOption.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures and other blocks from 256 KiB up get pages of their own, which go back to the
    // system when they are freed (by default the allocator raises this limit as large blocks
    // come and go, and then keeps freed pictures in the heap).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orbelin");
    QApplication::setApplicationName("Velmora");
    // Desktops match the window to the installed desktop entry (its name and icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orbelin.Velmora"));
    // Qt's own texts (the buttons of the file dialogs, the edit boxes' context menus) in Portuguese.
    QTranslator qtTexts;
    if (qtTexts.load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    velmora::ProgramOptions options;
    // "--servidor URL" names the matchmaking service; else the setting "ServidorPartidas".
    QString problem;
    options.matchmakingServer = velmora::MatchmakingServerAddress(QApplication::arguments(), &problem);
    if (!problem.isEmpty())
        std::fprintf(stderr, "velmora: %s; servidor de partidas: %s\n", qPrintable(problem),
                     qPrintable(options.matchmakingServer));
    return velmora::RunProgram(2000, options);
}
