// BoardDemo.cpp - a small window with one board, to try dragging, slides and the engine by hand.
//
// usage: velmora-board-demo [main|builtin] [flip] [coords] [lines] [cpu-black|cpu-both] [depth N]
#include "BoardWidget.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace velmora;

// The board and the status label are children of window, so they are freed with it; the lambdas
// below capture status by reference, and it stays alive through app.exec().
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QWidget window;
    window.setWindowTitle("Velmora - tabuleiro");
    auto* board = new BoardWidget(&window);
    auto* status = new QLabel(&window);
    if (args.contains("main")) {
        // The image is ignored unless it is non-empty and width x 2 = height x 3, so a missing
        // resource leaves the built-in piece set.
        board->SetCustomPieceSet(QImage(":/pieces/main.bmp"));
        board->SetSizeOfSquare(51);
    }
    // flip sets WhiteOnTop, where each side sits, not Flipped.
    board->SetWhiteOnTop(args.contains("flip"));
    if (args.contains("coords")) board->SetDisplayCoords(CoordBit(West) | CoordBit(South));
    board->SetBoardLines(args.contains("lines"));
    int depthAt = int(args.indexOf("depth"));
    // The value after "depth" is read with toInt (0 if not a number), and SetSearchDepth clamps it
    // to 1..8: "depth 12" gives 8; no value gives 3.
    board->SetSearchDepth(depthAt >= 0 && depthAt + 1 < args.size() ? args[depthAt + 1].toInt() : 3);
    board->Events().OnLegalMove = [&](Square from, Square to) {
        status->setText(
            QString("%1-%2").arg(QString::fromStdString(SquareName(from)), QString::fromStdString(SquareName(to))));
    };
    board->Events().OnIllegalMove = [&](Square) { status->setText("Não permitido!"); };
    board->Events().OnMate = [&](Square, Square) { status->setText("Xeque Mate!"); };
    board->Events().OnDraw = [&] { status->setText("Jogo empatado!"); };
    board->move(10, 10);
    // This reads board->height() after the size setters have resized the board: with the default
    // square 40 and border 24 it is 8*40 + 2*24 = 368.
    status->setGeometry(10, board->height() + 16, board->width(), 20);
    window.resize(board->width() + 20, board->height() + 46);
    window.show();
    // These are set after show(); each setter restarts the engine, so with cpu-both the computer
    // can begin as white at once.
    if (args.contains("cpu-both")) board->SetComputerPlaysWhite(true);
    if (args.contains("cpu-black") || args.contains("cpu-both")) board->SetComputerPlaysBlack(true);
    return app.exec();
}
