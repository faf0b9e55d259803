// main.cpp - draws every window of the game offscreen into PNG files, so that a change meant to
// keep the look can be checked pixel for pixel against the pictures taken before it:
//   velmora_windowgrab FOLDER                  draws the windows into FOLDER
//   velmora_windowgrab --compare BEFORE AFTER  counts the differing pixels of each picture
#include "AboutDialog.h"
#include "GameSession.h"
#include "MainWindow.h"
#include "NewGameDialog.h"
#include "OpenGameDialog.h"
#include "OptionsDialog.h"
#include "ProgramStart.h"
#include "SavedGames.h"
#include "SplashWindow.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace velmora;

namespace {

int g_count = 0;

bool Save(QWidget* window, const QString& folder, const QString& name) {
    const QString path = folder + "/" + name + ".png";
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    ++g_count;
    return true;
}

}  // namespace

// Compares the pictures of two folders; returns the number of pictures that differ or are missing.
int Compare(const QString& before, const QString& after) {
    int differing = 0;
    const QStringList names = QDir(before).entryList({"*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QImage a = QImage(before + "/" + name).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(after + "/" + name).convertToFormat(QImage::Format_ARGB32);
        long pixels = -1;
        if (!b.isNull() && a.size() == b.size()) {
            pixels = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) pixels += a.pixel(x, y) != b.pixel(x, y);
        }
        std::printf("%-24s %s\n", qPrintable(name),
                    pixels < 0 ? "missing or resized" : qPrintable(QString("%1 differing pixels").arg(pixels)));
        differing += pixels != 0;
    }
    std::printf("%lld pictures compared, %d differ\n", static_cast<long long>(names.size()), differing);
    return differing;
}

int main(int argc, char** argv) {
    if (argc == 4 && QString(argv[1]) == "--compare") {
        QGuiApplication app(argc, argv);
        return Compare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER | --compare BEFORE AFTER\n", argv[0]);
        return 2;
    }
    // The windows are drawn from the default settings and an empty saved-games file of their own.
    QTemporaryDir root(QDir::tempPath() + "/velmora-grab-XXXXXX");
    const QString config = root.filePath("config");
    const QString data = root.filePath("data");
    QDir().mkpath(config);
    QDir().mkpath(data);
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", data.toLocal8Bit().constData(), 1);
    setenv("VELMORA_SAVED_GAMES_DIR", data.toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orbelin");
    QApplication::setApplicationName("Velmora");
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    bool ok = true;

    {
        SplashWindow splash;
        splash.ShowVersion();  // as the splash stands once it has been on the screen
        ok &= Save(&splash, out, "splash");
    }

    std::unique_ptr<MainWindow> main = CreateProgramWindows();
    // What the first showing does (the window is drawn here without being shown).
    main->ApplySquareTextures(2);
    ok &= Save(main.get(), out, "main-offline");

    NewGameDialog& newGame = *main->newGameDialog;
    for (int mode = 1; mode <= 4; ++mode) {
        newGame.SelectMode(static_cast<GameMode>(mode));
        ok &= Save(&newGame, out, QString("newgame-mode%1").arg(mode));
    }
    ok &= Save(main->OptionsWindow(), out, "options");
    ok &= Save(main->AboutWindow(), out, "about");

    main->SaveWindow()->show();
    ok &= Save(main->SaveWindow(), out, "save");
    main->SaveWindow()->hide();

    SavedGame game;
    game.stateText =
        "FTFT3" + QString("rnbqkbnrpppp.ppp............p...................PPPPPPPPRNBQKBNR").replace('.', ' ');
    game.upperName = "CPU - Nivel Médio";
    game.lowerName = "Jogador";
    SavedGamesStore().Save(2, "Partida", game);
    auto* open = static_cast<OpenGameDialog*>(main->OpenWindow());
    open->show();
    open->slotList->setCurrentRow(0);
    ok &= Save(open, out, "open");
    open->hide();

    main->Session().State().OnlineActive = true;
    main->Session().State().OpponentNick = "Rival";
    main->Session().ApplyLayout();
    main->Session().UpdateScoreboard();
    ok &= Save(main.get(), out, "main-online");

    std::printf("%d windows drawn into %s\n", g_count, qPrintable(out));
    return ok ? 0 : 1;
}
