// PromotionChooser.h - the small dialog that asks which piece a pawn becomes on its last rank.
#pragma once

#include "BorderlessDialog.h"

#include <array>

class QToolButton;

namespace velmora {

class BoardWidget;

// In the program's own frame. The queen is highlighted first; the arrow keys (or Tab) move the
// highlight, Enter or a click picks the piece, Escape closes without a choice.
class PromotionChooser : public BorderlessDialog {
    Q_OBJECT
public:
    // Shows the four pieces of the moving side with the board's own pictures.
    PromotionChooser(const BoardWidget& board, bool white, QWidget* parent = nullptr);

    // The buttons in the order queen, rook, bishop, knight.
    std::array<QToolButton*, 4> pieceButtons{};
    // 'Q', 'R', 'B' or 'N' once a piece was chosen; '\0' while none is (or the dialog was closed).
    char Choice() const { return m_choice; }
    // The highlighted piece's button.
    QToolButton* Highlighted() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Highlight(int index);
    char m_choice = '\0';
    int m_highlighted = 0;
};

// Runs the dialog and returns the chosen piece, or '\0' when the player closed it.
char AskPromotionPiece(const BoardWidget& board, bool white, QWidget* parent);

}  // namespace velmora
