// HistoryKeys.cpp - the keys of the move-history buttons: arrows step, Home and End jump.
#include "HistoryKeys.h"

#include "BoardWidget.h"
#include "GameSession.h"

#include <QShortcut>

namespace velmora {

namespace {

// Steps as far as the history goes, with one click and one rebuild of the list.
void StepAll(GameSession& session, bool back) {
    session.PlaySound("Click.wav");
    if (session.State().OnlineActive) return;
    BoardWidget& board = session.Board();
    while (back ? board.StepBack() : board.StepForward()) {}
    session.RebuildMoveList(false);
}

}  // namespace

void InstallHistoryKeys(QWidget* window, GameSession& session) {
    GameSession* s = &session;
    auto add = [window](Qt::Key key, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, action);
    };
    add(Qt::Key_Left, [s] { s->StepBack(); });
    add(Qt::Key_Right, [s] { s->StepForward(); });
    add(Qt::Key_Home, [s] { StepAll(*s, true); });
    add(Qt::Key_End, [s] { StepAll(*s, false); });
}

}  // namespace velmora
