// OpenGameDialog.h - the open dialog: the used slots with a preview board; opens or deletes a saved game.
#pragma once

#include "BorderlessDialog.h"
#include "SavedGames.h"
#include "SavedGamesHost.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace velmora {

class BoardWidget;
class DialogTitleStrip;

class OpenGameDialog : public BorderlessDialog {
    Q_OBJECT
public:
    // The dialog centres on its parent each time it comes up.
    OpenGameDialog(SavedGamesHost& host, QWidget* parent = nullptr);

    DialogTitleStrip* titleStrip = nullptr;
    QListWidget* slotList = nullptr;  // names of the used slots, in slot order
    BoardWidget* preview = nullptr;   // the selected game
    QLabel* previewNote = nullptr;    // over the empty preview while no game is shown
    QPushButton* openButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* deleteButton = nullptr;

    // The file the dialog works on (tests point it elsewhere).
    SavedGamesStore& Store() { return m_store; }

    // Fills the list with the used slots as the file holds them now; nothing selected.
    void LoadSlots();
    // A line was selected: preview its game and enable opening and deleting.
    void ShowSelected();
    // Puts the selected game on the main board and closes.
    void OpenSelected();
    // Empties the first slot with the selected name.
    void DeleteSelected();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // An empty board with a line saying why (nothing chosen yet, no game saved).
    void ShowNoGame();
    SavedGamesHost& m_host;
    SavedGamesStore m_store;
};

}  // namespace velmora
