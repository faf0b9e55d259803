// SavedGamesHost.h - what the save and open dialogs need of the main window.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QWidget>

namespace velmora {

class TChessBrd;

struct SavedGamesHost {            // what the save and open dialogs need of the main window
    QWidget* mainWindow = nullptr; // the dialogs centre on it
    TChessBrd* board = nullptr;    // the main board
    QLabel* LbNome_UP = nullptr; QLabel* LbNome_Down = nullptr;   // player-name labels
    QLabel* LBST_UP = nullptr;   QLabel* LBST_Down = nullptr;     // side labels ("CPU")
    QLabel* Img_UP = nullptr;    QLabel* Img_Down = nullptr;      // colour emblems (pixmaps)
    QPixmap ImgBranca, ImgPreta;                                   // white and black emblem pictures
    QListWidget* ListBox1 = nullptr;                               // the move list
    int* Level = nullptr;                                          // the difficulty level
};

}  // namespace velmora
