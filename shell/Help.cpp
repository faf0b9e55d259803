// Help.cpp - opens the program's help pages from its folder, in the program's help window.
#include "Help.h"

#include "HelpWindow.h"
#include "Sounds.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace velmora {

namespace {
std::function<bool(const QUrl&)> g_opener;
}

void SetUrlOpener(std::function<bool(const QUrl&)> opener) { g_opener = std::move(opener); }

void OpenHelp(bool soundOn) {
    PlaySound(soundOn, "Click.wav", SoundManner::Async);
    QString path = ProgramFolder() + "velmora.chm";
    if (!QFileInfo(path).isFile()) path = ProgramFolder() + "velmora.html";
    const QUrl url = QUrl::fromLocalFile(path);
    if (g_opener) g_opener(url);
    else if (path.endsWith(QStringLiteral(".chm"))) QDesktopServices::openUrl(url);
    else ShowHelpWindow(url);
}

}  // namespace velmora
