// OpenGameDialog.cpp - the open dialog: the used slots with a preview board; opens a saved game or deletes it.
#include "OpenGameDialog.h"

#include "Pictures.h"
#include "ScaledPieceSet.h"

#include "BoardWidget.h"
#include "Centring.h"
#include "DialogTitleStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

// m_host is held by reference, so the host must outlive the dialog.
OpenGameDialog::OpenGameDialog(SavedGamesHost& host, QWidget* parent) : BorderlessDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("OpenGameDialog"));
    setWindowTitle(QStringLiteral("Abrir"));

    titleStrip = new DialogTitleStrip(QStringLiteral("Abrir jogo"), this);
    slotList = new QListWidget(this);
    slotList->setObjectName(QStringLiteral("SlotList"));
    slotList->setSelectionMode(QAbstractItemView::SingleSelection);
    slotList->setFixedWidth(200);

    // The preview: 8 squares of 31 pixels and two borders of 24 make 296 pixels, no
    // coordinates; it only shows, it takes no moves. It wears the main board's squares and
    // pieces, the pieces scaled down to its squares.
    preview = new BoardWidget(this);
    preview->setObjectName(QStringLiteral("Preview"));
    preview->SetSizeOfSquare(31);
    preview->SetSizeOfBorder(24);
    preview->SetDisplayCoords(0);
    preview->SetCustomPieceSet(ScaledPieceSet(LoadPictureImage(QStringLiteral(":/pieces/main.bmp")), 31));
    preview->SetSquareLight(LoadPictureImage(QStringLiteral(":/images/ba1.png")));
    preview->SetSquareDark(LoadPictureImage(QStringLiteral(":/images/ba2.png")));
    preview->setFixedSize(296, 296);
    // Clicks and wheel events pass through the preview, so it can take no moves.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    preview->setFocusPolicy(Qt::NoFocus);
    // As a child of the preview, the note floats over the board. At 200x56 on a 296-pixel board,
    // (48,120) centres it: (296-200)/2 and (296-56)/2.
    previewNote = new QLabel(preview);
    previewNote->setObjectName(QStringLiteral("PreviewNote"));
    previewNote->setAlignment(Qt::AlignCenter);
    previewNote->setWordWrap(true);
    previewNote->setStyleSheet(
        QStringLiteral("#PreviewNote { background: rgba(20, 17, 15, 215); color: #f0e2c4; border: 1px solid #8c6a36; "
                       "border-radius: 4px; padding: 8px; font-weight: bold; }"));
    previewNote->setGeometry(48, 120, 200, 56);

    openButton = new QPushButton(QStringLiteral("&Abrir"), this);
    openButton->setObjectName(QStringLiteral("OpenButton"));
    cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    deleteButton = new QPushButton(QStringLiteral("&Excluir"), this);
    deleteButton->setObjectName(QStringLiteral("DeleteButton"));
    // Enter opens the selected game.
    openButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    buttons->addWidget(openButton);
    buttons->addWidget(cancelButton);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(slotList);
    top->addWidget(preview);
    auto* body = new QVBoxLayout;
    body->addLayout(top);
    body->addLayout(buttons);
    // SetFrameLayout fixes the dialog's size from its contents, so it is called after every widget
    // and layout is in place.
    SetFrameLayout(titleStrip, body);

    // Double-click and the Open button share OpenSelected. Selection changes only refresh the
    // preview.
    connect(slotList, &QListWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
    connect(slotList, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    connect(openButton, &QPushButton::clicked, this, [this] { OpenSelected(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteSelected(); });
}

// The slots are reread at each showing, so the list matches the file as it is then. The dialog is
// centred before the base class shows it.
void OpenGameDialog::showEvent(QShowEvent* e) {
    LoadSlots();
    CentreOn(this, parentWidget());
    BorderlessDialog::showEvent(e);
}

void OpenGameDialog::LoadSlots() {
    // The buttons stay off until ShowSelected runs for a chosen line.
    openButton->setEnabled(false);
    deleteButton->setEnabled(false);
    slotList->clear();
    QStringList names;
    QString error;
    // showEvent calls this before the dialog is on screen, so the error box is put off until the
    // event loop runs. The list is still filled from whatever names holds.
    if (!m_store.SlotNames(names, &error)) SayLater(QStringLiteral("Abrir"), error);
    for (const QString& name : names)
        if (!name.isEmpty()) slotList->addItem(name);
    ShowNoGame();
}

void OpenGameDialog::ShowNoGame() {
    // The 64 blanks are one per square of the 8x8 board, giving an empty board.
    preview->SetPosition(std::string(64, ' '));
    previewNote->setText(slotList->count() > 0 ? QStringLiteral("Escolha um jogo na lista")
                                               : QStringLiteral("Nenhum jogo salvo"));
    previewNote->show();
}

void OpenGameDialog::ShowSelected() {
    const int row = SelectedRow(slotList);
    if (row < 0) return;
    SavedGame game;
    // No error text is asked for here: a game that cannot be read simply leaves the preview
    // unchanged.
    if (m_store.Game(slotList->item(row)->text(), game)) {
        // Only a sound game is shown; a missing or damaged one leaves the preview as it was.
        if (std::optional<GameState> state = ParseGameStateText(game.stateText)) {
            // The board takes the position as Latin-1 bytes.
            preview->SetPosition(state->position.toLatin1().toStdString());
            previewNote->hide();
        }
    }
    // The buttons are enabled even when the preview failed; opening then reports why.
    openButton->setEnabled(true);
    deleteButton->setEnabled(true);
}

void OpenGameDialog::OpenSelected() {
    const int row = SelectedRow(slotList);
    if (row < 0) return;
    const QString name = slotList->item(row)->text();
    SavedGame game;
    QString error;
    // Unlike ShowSelected, a read failure here is reported with the store's error text.
    if (!m_store.Game(name, game, &error)) {
        Say(QStringLiteral("Abrir"), QStringLiteral("O jogo não foi aberto.\n\n") + error);
        return;
    }
    // A game with empty state text hands nothing to the host, and the dialog still closes with
    // accept.
    if (!game.stateText.isEmpty()) {
        const std::optional<GameState> state = ParseGameStateText(game.stateText);
        if (!state) {
            Say(QStringLiteral("Abrir"),
                QStringLiteral("O jogo salvo \"%1\" está danificado e não pode ser aberto.").arg(name));
            return;
        }
        // The host gets the parsed state together with the upper and lower seat names saved with
        // the game.
        m_host.OpenGame(*state, SeatNames{game.upperName, game.lowerName});
    }
    accept();
}

void OpenGameDialog::DeleteSelected() {
    const int row = SelectedRow(slotList);
    if (row < 0) return;
    QString error;
    // The change may wait a moment for another copy's lock while events run: no second click
    // meanwhile.
    setEnabled(false);
    const bool deleted = m_store.Delete(slotList->item(row)->text(), nullptr, &error);
    // The dialog is enabled again before any message, so the message box can be answered.
    setEnabled(true);
    if (!deleted) {
        Say(QStringLiteral("Excluir"), QStringLiteral("O jogo não foi excluído.\n\n") + error);
        return;
    }
    // Reloading clears the selection, turns the buttons off and shows the note over an empty
    // board.
    LoadSlots();
}

}  // namespace velmora
