// Unit2.h - the save dialog: 20 named slots, a name asked for, the current game stored in the chosen slot.
#pragma once

#include "SavedGames.h"
#include "SavedGamesHost.h"

#include "DialogFrame.h"

class QListWidget;
class QPushButton;

namespace velmora {

class TFrmSalvar : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFrmSalvar(const SavedGamesHost& host, QWidget* parent = nullptr);

    TMoveStrip* ImageAreaMove = nullptr;
    QListWidget* ListBox1 = nullptr;     // one line per slot; "Vazio" for an empty one
    QPushButton* SpeedButton1 = nullptr; // "Salvar"
    QPushButton* SpeedButton2 = nullptr; // "&Cancelar"

    // The file the dialog works on (tests point it elsewhere).
    SavedGamesStore& Store() { return m_store; }

    // Fills the list with the slots as the file holds them now.
    void LoadSlots();
    // "Salvar": asks for the name and stores the main board's game in the selected slot.
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    SavedGamesHost m_host;
    SavedGamesStore m_store;

    GameState CurrentState() const;
};

}  // namespace velmora
