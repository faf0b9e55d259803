// main.cpp - start of the game.
#include "ProgramStart.h"
#include "ServerOption.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orbelin");
    QApplication::setApplicationName("Velmora");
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
