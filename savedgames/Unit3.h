// Unit3.h - the open dialog: the used slots with a preview board; opens or deletes a saved game.
#pragma once

#include "SavedGames.h"
#include "SavedGamesHost.h"

#include "DialogFrame.h"

class QListWidget;
class QPushButton;

namespace velmora {

class TChessBrd;
class TFrmAbrir : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFrmAbrir(const SavedGamesHost& host, QWidget* parent = nullptr);

    TMoveStrip* ImageAreaMove = nullptr;
    QListWidget* ListBox1 = nullptr;     // names of the used slots, in slot order
    TChessBrd* ChessBrd1 = nullptr;      // preview of the selected game
    QPushButton* SpeedButton1 = nullptr; // "&Abrir"
    QPushButton* SpeedButton2 = nullptr; // "&Cancelar"
    QPushButton* SpeedButton3 = nullptr; // "&Excluir"

    // The file the dialog works on (tests point it elsewhere).
    SavedGamesStore& Store() { return m_store; }

    // Fills the list with the used slots as the file holds them now; nothing selected.
    void LoadSlots();
    // A line was selected: preview its game and enable "&Abrir" and "&Excluir".
    void ListBox1Click();
    // "&Abrir": puts the selected game on the main board and closes.
    void SpeedButton1Click();
    // "&Excluir": empties the first slot with the selected name.
    void SpeedButton3Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    SavedGamesHost m_host;
    SavedGamesStore m_store;

    void ApplyToHost(const GameState& state, const SavedGame& game);
};

}  // namespace velmora
