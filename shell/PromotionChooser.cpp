// PromotionChooser.cpp - the promotion dialog: four piece buttons in a row.
#include "PromotionChooser.h"

#include "BoardWidget.h"
#include "DialogStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

PromotionChooser::PromotionChooser(const BoardWidget& board, bool white, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle("Promoção");
    setObjectName("PromotionChooser");
    setStyleSheet(DialogStyleSheet());
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel("Promover o peão a:", this);
    column->addWidget(label);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    const char pieces[4] = {'Q', 'R', 'B', 'N'};
    const char* const names[4] = {"Dama", "Torre", "Bispo", "Cavalo"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(this);
        const char letter = white ? pieces[i] : char(pieces[i] + 32);
        const QPixmap picture = board.PiecePicture(letter);
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.isNull() ? QSize(40, 40) : picture.deviceIndependentSize().toSize());
        button->setToolTip(names[i]);
        button->setText(names[i]);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setStyleSheet(
            "QToolButton { background: #c8b48c; border: 1px solid #6b4e2e; border-radius: 4px; "
            "color: black; padding: 3px; }"
            "QToolButton:hover { background: #e2cfa4; }");
        const char choice = pieces[i];
        connect(button, &QToolButton::clicked, this, [this, choice] {
            m_choice = choice;
            accept();
        });
        row->addWidget(button);
        pieceButtons[std::size_t(i)] = button;
    }
    pieceButtons[0]->setFocus();
}

char AskPromotionPiece(const BoardWidget& board, bool white, QWidget* parent) {
    PromotionChooser chooser(board, white, parent);
    chooser.exec();
    return chooser.Choice();
}

}  // namespace velmora
