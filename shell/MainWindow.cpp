// MainWindow.cpp - the main window: its parts and their places, the display settings, and the
// window commands.
#include "MainWindow.h"

#include "AboutDialog.h"
#include "BoardWidget.h"
#include "ChatPanel.h"
#include "DialogStyle.h"
#include "DrawnIcon.h"
#include "GameSession.h"
#include "HistoryKeys.h"
#include "ImageButton.h"
#include "MoveListColumns.h"
#include "NewGameDialog.h"
#include "OptionsDialog.h"
#include "Pictures.h"
#include "PlayerCommands.h"
#include "RestingPicture.h"
#include "Scoreboard.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "ShellSettings.h"
#include "SideMenus.h"
#include "WindowDragger.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace velmora {

namespace {

// Sizes are set in pixels rather than points, so the text keeps to the skin's fixed pixel boxes
// whatever the screen's dots per inch.
QFont PixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The arrow of a back or forward button.
QIcon ArrowIcon(bool forward) {
    return DrawnIcon(QSize(22, 16), [forward](QPainter& p) {
        QPainterPath path;
        // Both arrows are closed triangles in the 22 by 16 box: the forward one runs from the left
        // edge at x 6 to its tip at x 17, the back one mirrors it with its tip at x 5.
        if (forward) {
            path.moveTo(6, 2);
            path.lineTo(17, 8);
            path.lineTo(6, 14);
        } else {
            path.moveTo(16, 2);
            path.lineTo(5, 8);
            path.lineTo(16, 14);
        }
        path.closeSubpath();
        p.setPen(QPen(QColor(60, 40, 20), 1.2));
        p.setBrush(QColor(236, 214, 170));
        p.drawPath(path);
    });
}

// The little switch picture of the engine assist.
QPixmap AssistPicture(qreal density) {
    return DrawnPixmap(QSize(19, 18), density, [](QPainter& p) {
        p.setPen(QPen(QColor(200, 170, 110), 1));
        p.setBrush(QColor(40, 32, 26));
        p.drawRoundedRect(QRectF(1.5, 1.5, 16, 15), 3, 3);
        p.setBrush(QColor(220, 196, 150));
        p.setPen(Qt::NoPen);
        // Five dots, one in each corner of the switch and one in the middle.
        for (const QPointF& dot : {QPointF(6, 6), QPointF(13, 6), QPointF(9.5, 9), QPointF(6, 12), QPointF(13, 12)})
            p.drawEllipse(dot, 1.4, 1.4);
    });
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle("Velmora");
    // The window has no system frame, so its outline and its title-bar commands all come from the
    // skin and the buttons laid over it.
    setFixedSize(799, 600);
    // The window icon at the sizes window lists and task bars draw; the 256-pixel picture itself
    // would be held for the whole run.
    const QPixmap icon = LoadPicture(":/images/velmora.png");
    QIcon windowIcon;
    for (int side : {16, 32, 48, 64})
        windowIcon.addPixmap(icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    setWindowIcon(windowIcon);
    // The session comes first because SetUpBoard, ConnectParts and ReadDisplaySettings all reach
    // it through m_session.
    m_session = new GameSession(*this);
    // Creation order is stacking order: where parts overlap, the later one is on top.
    CreateFrame();
    CreateHiddenSwitches();
    CreateGameControls();
    // The side menus are given the board frame, so they must follow CreateGameControls.
    sideMenus = new SideMenus(this, boardFrame);
    CreateMoveList();
    chatPanel = new ChatPanel(this);
    LoadSquareTextures();
    // Connections need every part they wire up, so this comes after the scoreboard, side menus and
    // chat panel exist.
    ConnectParts();
    // Started only after ConnectParts has tied the turn timer's timeout to UpdateTurnMarker.
    scoreboard->StartTurnMarker();
    SetUpBoard();
    // Read after SetUpBoard so the saved search depth, grid lines, animation delay and side
    // replace the board's fixed defaults.
    ReadDisplaySettings();
    playerCommands = new PlayerCommands(*this);
    // Centres on the primary screen's free area; for a free area of 1920 by 1040 at the origin the
    // centres are (959, 519) and (399, 299), so the window goes to (560, 220). With no screen it
    // stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateFrame() {
    setObjectName("MainWindow");
    // The object-name selector keeps the dark background to this widget instead of passing it to
    // every child.
    setStyleSheet("#MainWindow { background: #141211; }");

    // The frame is the program's largest picture; it is let go while the window sits idle.
    skin = new RestingPicture(this, ":/images/skin.png", 0, 0, 800, 600);
    scoreboard = new Scoreboard(this);

    // The strip includes its right and bottom edges.
    dragStrip = new ImageButton(this, -16, 0, 680, 86);
    new WindowDragger(dragStrip);

    // The three commands sit side by side at the top right: 678 plus 31 is 709, 709 plus 31 is
    // 740, and the close button ends at 775.
    aboutButton = new ImageButton(this, 678, 29, 31, 33);
    minimiseButton = new ImageButton(this, 709, 28, 31, 31);
    closeButton = new ImageButton(this, 741, 26, 34, 30);
    aboutButton->setToolTip("Sobre");
    minimiseButton->setToolTip("Minimizar");
    closeButton->setToolTip("Fechar");
    for (ImageButton* command : {aboutButton, minimiseButton, closeButton}) command->setCursor(Qt::PointingHandCursor);

    helpLink = new ImageButton(this, 42, 137, 105, 15);
    helpLink->setText("Ajuda");
    helpLink->setFont(PixelFont("Arial", 12, true));
    helpLink->setAlignment(Qt::AlignCenter);
    helpLink->setStyleSheet("color: white; background: transparent;");
    helpLink->setCursor(Qt::PointingHandCursor);
}

void MainWindow::CreateHiddenSwitches() {
    // Neither spot gets a picture, so both are invisible click areas whose 25-pixel height from y
    // 576 reaches the window's bottom edge.
    versionQueryArm = new ImageButton(this, 7, 576, 17, 25);
    versionQueryFire = new ImageButton(this, 776, 576, 17, 25);
    engineAssistSwitch = new ImageButton(this, 136, 321, 19, 18);
    // Drawn at the window's device pixel ratio so the small switch stays sharp on high-density
    // screens; it stays hidden until ReadDisplaySettings finds the setting.
    engineAssistSwitch->setPixmap(AssistPicture(devicePixelRatioF()));
    engineAssistSwitch->hide();
}

void MainWindow::CreateGameControls() {
    statusLabel = new QLabel(this);
    // Centred on its box in the skin, with a margin inside it.
    statusLabel->setGeometry(31, 509, 121, 19);
    // With the side margins the text has 113 of the 121 pixels.
    statusLabel->setContentsMargins(4, 0, 4, 0);
    statusLabel->setFont(PixelFont("Arial", 12, true));
    statusLabel->setAlignment(Qt::AlignCenter);
    // Plain text, so no status string is ever read as rich-text markup.
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setStyleSheet("color: white; background: transparent;");

    stepBackButton = new QToolButton(this);
    stepBackButton->setGeometry(51, 544, 44, 25);
    stepBackButton->setToolTip("Voltar jogada");
    stepBackButton->setIcon(ArrowIcon(false));
    stepForwardButton = new QToolButton(this);
    stepForwardButton->setGeometry(110, 544, 44, 25);
    stepForwardButton->setToolTip("Próxima jogada");
    stepForwardButton->setIcon(ArrowIcon(true));
    // The icon size matches the 22 by 16 box the arrows are drawn in.
    for (QToolButton* button : {stepBackButton, stepForwardButton}) StyleFlatToolButton(button, QSize(22, 16));

    boardFrame = new QFrame(this);
    boardFrame->setObjectName("BoardFrame");
    // Already at the size of the offline layout, so the first game does not move the board.
    boardFrame->setGeometry(163, 98, 466, 466);
    boardFrame->setStyleSheet("#BoardFrame { background: rgb(24, 23, 23); }");
    board = new BoardWidget(boardFrame);
    board->setGeometry(1, 1, 464, 464);
}

void MainWindow::CreateMoveList() {
    moveList = new QListWidget(this);
    moveList->setGeometry(645, 348, 100, 202);
    moveList->setFont(PixelFont("Arial", 12));
    // The delegate draws each line as number, white and black columns; eliding is off because the
    // delegate shrinks the font instead of cutting the text.
    moveList->setItemDelegate(new MoveListColumns(moveList));
    moveList->setTextElideMode(Qt::ElideNone);
    moveList->setFrameShape(QFrame::NoFrame);
    // No horizontal bar is needed since the delegate never lets a row ask to be wider than the
    // viewport.
    moveList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    moveList->setStyleSheet(
        "QListWidget { background: black; color: white; outline: none; padding-top: 5px; }"
        "QListWidget::item { padding: 0 1px; }"
        "QListWidget::item:selected { background: #6b4e2e; color: white; }"
        "QScrollBar:vertical { background: #1a1714; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #6a5a4c; min-height: 16px; border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }");
}

void MainWindow::LoadSquareTextures() {
    const char* const names[3] = {"bb", "bc", "ba"};
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral(":/images/") + QLatin1String(names[i]);
        // Light and dark textures differ only in the last digit; for index 1 the names are
        // ":/images/bc1.png" and ":/images/bc2.png".
        squareTextures[i].light = LoadPicture(name + QStringLiteral("1.png"));
        squareTextures[i].dark = LoadPicture(name + QStringLiteral("2.png"));
    }
}

void MainWindow::ConnectParts() {
    GameSession* session = m_session;
    // Hovering these bare areas clears the menu highlight, so an item does not stay lit after the
    // pointer leaves it for the skin.
    for (ImageButton* area : {skin, scoreboard->lowerTurnFrame, scoreboard->upperTurnFrame, dragStrip})
        connect(area, &ImageButton::Hovered, this, &MainWindow::ClearMenuHover);
    connect(aboutButton, &ImageButton::Clicked, this, &MainWindow::ShowAbout);
    connect(minimiseButton, &ImageButton::Clicked, this, &MainWindow::Minimise);
    connect(closeButton, &ImageButton::Clicked, this, &MainWindow::Quit);
    connect(helpLink, &ImageButton::Clicked, session, &GameSession::OpenHelp);
    connect(versionQueryArm, &ImageButton::Clicked, this, &MainWindow::ArmVersionQuery);
    connect(versionQueryFire, &ImageButton::Clicked, this, &MainWindow::FireVersionQuery);
    // The assist switch answers only a double click, not a single one.
    connect(engineAssistSwitch, &ImageButton::DoubleClicked, session, &GameSession::ToggleEngineAssist);
    connect(stepBackButton, &QToolButton::clicked, session, &GameSession::StepBack);
    connect(stepForwardButton, &QToolButton::clicked, session, &GameSession::StepForward);
    InstallHistoryKeys(this, *session);
    // Each offline item is handled here; options, save and open are answered by the window, the
    // game items by the session.
    connect(sideMenus, &SideMenus::OfflineClicked, this, [this, session](OfflineItem item) {
        switch (item) {
        case OfflineItem::NewGame: session->ShowNewGame(); break;
        case OfflineItem::Restart: session->RestartGame(); break;
        case OfflineItem::Options: ShowOptions(); break;
        case OfflineItem::Save: ShowSave(); break;
        case OfflineItem::Open: ShowOpen(); break;
        case OfflineItem::Quit: Quit(); break;
        }
        // The dialog it opened has closed: the pointer left the item while it was up.
        ClearMenuHover();
    });
    connect(sideMenus, &SideMenus::OnlineClicked, this, [this, session](OnlineItem item) {
        session->OnlineMenuClicked(item);
        // A box it opened has closed meanwhile, with the pointer elsewhere.
        ClearMenuHover();
    });
    connect(chatPanel, &ChatPanel::SendRequested, session, &GameSession::SendChat);
    // Each timer tick redraws the turn marker from the board's state.
    connect(scoreboard->turnTimer, &QTimer::timeout, this, [this] { scoreboard->UpdateTurnMarker(*board); });
    scoreboard->WatchBoard(board);
}

void MainWindow::SetUpBoard() {
    BoardWidget& b = *board;
    b.SetAnimateMoves(true);
    // Fixed starting values; ReadDisplaySettings later replaces depth, lines, animation delay and
    // side with the saved ones.
    b.SetAnimationDelay(0);
    b.SetBoardLines(false);
    b.SetBorderColor(Qt::black);
    b.SetCastlingAllowed(AllCastling);
    b.SetCoordFont(PixelFont("Arial", 12, true));
    b.SetCoordColor(QColor(0xf6, 0xde, 0xa0));
    b.SetDisplayCoords(0);
    b.SetPosition("init");
    b.SetSearchDepth(1);
    b.SetSizeOfBorder(24);
    b.SetSizeOfSquare(51);
    b.SetSquareColorDark(Qt::gray);
    b.SetSquareColorLight(QColor(192, 192, 192));
    b.SetWhiteOnTop(false);
    b.SetWhiteToMove(true);
    b.SetThinkingPriority(EnginePriority::Normal);
    const QImage pieces = LoadPictureImage(":/pieces/main.bmp");
    // The custom set is used only when IsPieceSet accepts the loaded image; otherwise the board
    // keeps the set it already has.
    if (BoardWidget::IsPieceSet(pieces)) b.SetCustomPieceSet(pieces);
    b.SetResizable(false);

    GameSession* s = m_session;
    ChessEvents& ev = b.Events();
    // Every board event goes to the session, dropping the arguments the session does not take; the
    // lambdas hold the raw session pointer, so the session must live at least as long as the
    // board.
    ev.OnLegalMove = [s](Square from, Square to) { s->OnLegalMove(from, to); };
    ev.OnCapture = [s](Square, Square, char) { s->OnCapture(); };
    ev.OnCheck = [s](Square, Square) { s->OnCheck(); };
    ev.OnPromotion = [s](Square, Square, char&) { s->OnPromotion(); };
    ev.OnMate = [s](Square, Square) { s->OnMate(); };
    ev.OnDraw = [s] { s->OnDraw(); };
    // An illegal move is reported to the session as a refused drop.
    ev.OnIllegalMove = [s](Square) { s->OnRefusedDrop(); };
    b.OnDragDrop = [s](int, int) { s->OnDrop(); };
    b.OnMouseUp = [s](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { s->OnBoardMouseUp(); };
}

// A value that is not a whole number (or not a level) reads as its default, and the settings
// after it are still read.
void MainWindow::ReadDisplaySettings() {
    // Both are references into the session, so the values read below are written straight into its
    // state.
    DisplaySettings& d = m_session->Display();
    SessionState& s = m_session->State();
    // Only the exact word "True" turns the option on; "true" or any other text leaves it off.
    d.WhiteBelow = ReadSetting(keys::WhiteBelowKey, "False") == "True";
    d.AnimationSetting = ReadWholeSetting(keys::AnimationSpeedKey, 1, 0, 4);
    // Coordinates are on for any value but "0", whereas grid lines and sound are on only for
    // exactly "1".
    d.CoordsOn = ReadSetting(keys::CoordinatesKey, "0") != "0";
    d.LinesOn = ReadSetting(keys::GridLinesKey, "1") == "1";
    d.SoundOn = ReadSetting(keys::SoundKey, "1") == "1";
    s.Level = ReadWholeSetting(keys::LevelKey, 1, 1, 6);
    s.IpNick = ReadSetting(keys::IpNickKey, "Jogador");
    s.MatchmakingNick = ReadSetting(keys::MatchmakingNickKey, "Jogador");
    s.WhitePlayerName = ReadSetting(keys::WhitePlayerKey, "Jogador 1");
    s.BlackPlayerName = ReadSetting(keys::BlackPlayerKey, "Jogador 2");
    // Compared exactly, so the default "False" or any other text keeps the switch hidden.
    engineAssistSwitch->setVisible(ReadSetting(keys::EngineAssistKey, "False") == "wexA");

    // The level, 1 to 6, is passed on unchanged as the search depth.
    board->SetSearchDepth(s.Level);
    board->SetBoardLines(d.LinesOn);
    board->SetAnimationDelay(d.AnimationSetting);
    // The setting names the side at the bottom while the board takes white-on-top, hence the
    // negation.
    board->SetWhiteOnTop(!d.WhiteBelow);
    ApplyCoordinates();
    scoreboard->Clear();
}

// ---- life cycle ---------------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing does the start-up work; later showings, such as after a minimise,
    // stop here.
    if (m_shown) return;
    m_shown = true;
    OnFirstShow();
    // The first activation opens the new-game dialog. Without a window manager a window may
    // never be activated, so the first showing asks for it as well.
    QTimer::singleShot(0, this, &MainWindow::OnActivated);
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Both this and the first showing may ask for OnActivated; its own flag lets only the first
    // request open the dialog.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_shown)
        QTimer::singleShot(0, this, &MainWindow::OnActivated);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // SaveDisplaySettingsAndExit sets m_closing first, so a second close does not save and end the
    // program again.
    if (!m_closing) SaveDisplaySettingsAndExit();
}

void MainWindow::OnFirstShow() {
    sideMenus->HoverOffline(SideMenus::ResetAll);
    // Starts with skin 2's squares, which ApplySquareTextures takes from entry 2.
    ApplySquareTextures(2);
    // Deleted here rather than later: a deferred delete posted while this window is being shown,
    // before the event loop runs, would only be carried out when the program ends.
    delete splash;
    splash = nullptr;
}

void MainWindow::OnActivated() {
    // Pending events, such as the window's painting, run before the modal dialog takes over the
    // loop.
    QCoreApplication::processEvents();
    // With no new-game dialog yet, nothing is marked done and a later activation tries again; the
    // flag is set before exec so an activation during the dialog returns at once.
    if (m_firstActivationDone || !newGameDialog) return;
    m_firstActivationDone = true;
    // Before the first game the board behind the dialog already shows the side the dialog's
    // "Peças brancas na parte de baixo" puts at the bottom.
    board->SetWhiteOnTop(ReadSetting(keys::WhiteBelowDialogKey, "True") != "True");
    newGameDialog->exec();
    m_session->UpdateScoreboard();
    if (!m_session->State().OnlineActive) sideMenus->offlinePanel->setFocus();
}

void MainWindow::SaveDisplaySettingsAndExit() {
    m_closing = true;
    const DisplaySettings& d = m_session->Display();
    {
        // The writes sit in their own block so the batch object's life ends before EndProgram
        // runs.
        const SettingsBatch oneWrite;
        // Only these four display values are written here; level, names and side are not.
        WriteShellSetting(keys::AnimationSpeedKey, QString::number(d.AnimationSetting));
        WriteShellSetting(keys::CoordinatesKey, d.CoordsOn ? "1" : "0");
        WriteShellSetting(keys::GridLinesKey, d.LinesOn ? "1" : "0");
        WriteShellSetting(keys::SoundKey, d.SoundOn ? "1" : "0");
    }
    // EndProgram is called only when one has been set, with 0 as its argument.
    if (m_session->EndProgram) m_session->EndProgram(0);
}

// ---- layout ---------------------------------------------------------------------------------

void MainWindow::ApplyLayout(bool online) {
    QWidget* offlineMenu = sideMenus->offlinePanel;
    QWidget* onlineMenu = sideMenus->onlinePanel;
    if (online) {
        // The online board is 370 pixels from y 90 and ends at 460, leaving room for the chat
        // frame from y 468; the online menu takes the offline menu's exact place.
        boardFrame->setGeometry(209, 90, 370, 370);
        board->setGeometry(1, 1, 368, 368);
        chatPanel->frame->setGeometry(163, 468, 462, 97);
        chatPanel->frame->show();
        onlineMenu->setGeometry(offlineMenu->geometry());
        onlineMenu->setStyleSheet("#OnlineMenu { background: black; }");
        onlineMenu->show();
        offlineMenu->hide();
    } else {
        offlineMenu->show();
        onlineMenu->hide();
        boardFrame->setGeometry(163, 98, 466, 466);
        board->setGeometry(1, 1, 464, 464);
        chatPanel->frame->hide();
    }
}

void MainWindow::ApplyCoordinates() {
    // With coordinates on, only the west and north edges are marked; otherwise the empty set hides
    // them all.
    board->SetDisplayCoords(m_session->Display().CoordsOn ? CoordSet(CoordBit(West) | CoordBit(North)) : CoordSet(0));
}

// Skins 2 and 3 share their squares.
void MainWindow::ApplySquareTextures(int skinNumber) {
    // Numbers outside 0 to 3 do nothing; 3 is clamped to entry 2, so skin 3 shows skin 2's
    // squares. Each call converts the pixmaps to images again.
    if (skinNumber < 0 || skinNumber > 3) return;
    const SquareTextures& textures = squareTextures[std::min(skinNumber, 2)];
    board->SetSquareLight(textures.light.toImage());
    board->SetSquareDark(textures.dark.toImage());
}

// ---- window commands --------------------------------------------------------------------------

void MainWindow::Quit() {
    m_session->PlaySound("Click.wav");
    sideMenus->HoverOffline(0);
    m_session->Disconnect();
    // close leads to closeEvent, which saves the display settings and ends the program.
    close();
}

void MainWindow::Minimise() {
    m_session->PlaySound("Click.wav");
    showMinimized();
}

namespace {

// Makes the window in `made` once. A window whose making runs the event loop (and so may see a
// second click asking for it) is handed out only once it is whole.
template <class Window, class Make>
Window* MadeOnce(Window*& made, bool& making, Make make) {
    // One making flag is shared by all four windows: while any of them is being made, asking for
    // any window that is not yet made returns null, and callers skip showing it.
    if (made || making) return made;
    making = true;
    made = make();
    making = false;
    return made;
}

}  // namespace

AboutDialog* MainWindow::AboutWindow() {
    return MadeOnce(m_aboutDialog, m_makingWindow, [this] { return new AboutDialog(this); });
}

OptionsDialog* MainWindow::OptionsWindow() {
    return MadeOnce(m_optionsDialog, m_makingWindow, [this] { return new OptionsDialog(*this); });
}

QDialog* MainWindow::SaveWindow() {
    // With no factory set the result is null and nothing is stored, so the next request tries
    // again.
    return MadeOnce(m_saveDialog, m_makingWindow, [this] { return makeSaveDialog ? makeSaveDialog() : nullptr; });
}

QDialog* MainWindow::OpenWindow() {
    return MadeOnce(m_openDialog, m_makingWindow, [this] { return makeOpenDialog ? makeOpenDialog() : nullptr; });
}

void MainWindow::ShowAbout() {
    m_session->PlaySound("Click.wav");
    AboutDialog* about = AboutWindow();
    if (!about) return;
    about->show();
    about->raise();
    about->activateWindow();
}

void MainWindow::ShowOptions() {
    // Options are not offered while an online game is active.
    if (m_session->State().OnlineActive) return;
    sideMenus->HoverOffline(0);
    m_session->PlaySound("Click.wav", SoundManner::Sync);
    if (OptionsDialog* options = OptionsWindow()) options->exec();
}

void MainWindow::ShowSave() {
    m_session->PlaySound("Click.wav", SoundManner::Sync);
    if (QDialog* save = SaveWindow()) save->exec();
}

void MainWindow::ShowOpen() {
    m_session->PlaySound("Click.wav", SoundManner::Sync);
    if (QDialog* open = OpenWindow()) open->exec();
}

void MainWindow::ArmVersionQuery() { m_versionQueryArmed = true; }

void MainWindow::FireVersionQuery() {
    // A fire click counts only after an arm click, and each arm allows a single query; the next
    // one needs a new arm click.
    if (!m_versionQueryArmed) return;
    m_versionQueryArmed = false;
    m_session->QueryPeerVersion();
}

void MainWindow::ClearMenuHover() {
    // Clears the highlight on whichever menu the current mode shows.
    if (m_session->State().OnlineActive) sideMenus->HoverOnline(0);
    else sideMenus->HoverOffline(0);
}

}  // namespace velmora
