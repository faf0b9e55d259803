// Unit1.cpp - the main window: controls and layouts, start-up settings, window commands, the
// reactions to the board's events, the scoreboard, the image menus, skins and the turn marker.
#include "Unit1.h"

#include "AbreAjuda.h"
#include "ChessBrd.h"
#include "ImageCtl.h"
#include "Random.h"
#include "ShellSettings.h"
#include "UnSobre.h"
#include "UnitFunc.h"
#include "UnitNovo.h"
#include "UnitOPC.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

#include <tuple>
#include <utility>

namespace velmora {

namespace {

// Sizes are set in pixels rather than points, so text keeps the size the fixed pixel layout was
// drawn for.
QFont PixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Makes a white label on a transparent background so the skin shows through; it is centred unless
// told otherwise.
QLabel* MakeLabel(QWidget* parent, int left, int top, int width, int height, const QFont& font,
                  Qt::Alignment align = Qt::AlignCenter) {
    auto* label = new QLabel(parent);
    label->setGeometry(left, top, width, height);
    label->setFont(font);
    label->setAlignment(align);
    // Names come from players and peers: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet("color: white; background: transparent;");
    return label;
}

// The arrow of a back or forward button.
QIcon ArrowIcon(bool forward) {
    // 22×16, the icon size the step buttons are given.
    QPixmap pixmap(22, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Forward is a triangle with its tip at (17,8) pointing right; back is the same triangle
    // mirrored.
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
    return QIcon(pixmap);
}

// The little switch picture of the engine assist.
QPixmap AssistPicture() {
    // 19×18, the size of the assist switch it is drawn for.
    QPixmap pixmap(19, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 170, 110), 1));
    p.setBrush(QColor(40, 32, 26));
    p.drawRoundedRect(QRectF(1.5, 1.5, 16, 15), 3, 3);
    p.setBrush(QColor(220, 196, 150));
    p.setPen(Qt::NoPen);
    for (const QPointF& dot : {QPointF(6, 6), QPointF(13, 6), QPointF(9.5, 9), QPointF(6, 12), QPointF(13, 12)})
        p.drawEllipse(dot, 1.4, 1.4);
    return pixmap;
}

}  // namespace

// The order matters: CreateControls makes ChessBrd1, which ConnectBoard sets up and FormCreate
// then adjusts from the settings. EndProgram and CurrentTime are replaceable functions, by default
// quitting the application and reading the clock.
TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    EndProgram = [](int code) { QCoreApplication::exit(code); };
    CurrentTime = [] { return QTime::currentTime(); };
    setWindowTitle("Velmora");
    setFixedSize(799, 600);
    setWindowIcon(QIcon(LoadPicture(":/images/velmora.png")));
    CreateControls();
    ConnectBoard();
    FormCreate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    setObjectName("Form1");
    setStyleSheet("#Form1 { background: #141211; }");

    // Made first, so the widgets made after it are stacked above the skin.
    Image2 = new TImage(this, 0, 0, 800, 600);
    Image2->setPixmap(LoadPicture(":/images/skin.png", QSize(800, 600)));
    connect(Image2, &TImage::MouseMove, this, &TForm1::Image2MouseMove);

    // The turn markers stay hidden until TimerPGTimer shows the one on the side that is to move.
    ImgVez2 = new TImage(this, 0, 168, 156, 158);
    ImgVez2->setPixmap(LoadPicture(":/images/vez2.png"));
    ImgVez2->hide();
    ImgVez1 = new TImage(this, 0, 339, 158, 156);
    ImgVez1->setPixmap(LoadPicture(":/images/vez1.png"));
    ImgVez1->hide();
    // Moving over a marker clears menu highlighting, as moving over the skin does.
    for (TImage* marker : {ImgVez1, ImgVez2}) connect(marker, &TImage::MouseMove, this, &TForm1::Image2MouseMove);

    // The strip includes its right and bottom edges.
    ImageAreaMove = new TImage(this, -16, 0, 680, 86);
    new WindowDragger(ImageAreaMove);
    connect(ImageAreaMove, &TImage::MouseMove, this, &TForm1::Image2MouseMove);

    // The about, minimise and close commands.
    Image1 = new TImage(this, 678, 29, 31, 33);
    Image3 = new TImage(this, 709, 28, 31, 31);
    Image9 = new TImage(this, 741, 26, 34, 30);
    Image1->setToolTip("Sobre");
    Image3->setToolTip("Minimizar");
    Image9->setToolTip("Fechar");
    for (TImage* command : {Image1, Image3, Image9}) command->setCursor(Qt::PointingHandCursor);
    connect(Image1, &TImage::Click, this, &TForm1::Image1Click);
    connect(Image3, &TImage::Click, this, &TForm1::Image3Click);
    connect(Image9, &TImage::Click, this, &TForm1::Image9Click);

    Label7 = new TImage(this, 42, 137, 105, 15);
    Label7->setText("Ajuda");
    Label7->setFont(PixelFont("Arial", 12, true));
    Label7->setAlignment(Qt::AlignCenter);
    Label7->setStyleSheet("color: white; background: transparent;");
    Label7->setCursor(Qt::PointingHandCursor);
    connect(Label7, &TImage::Click, this, &TForm1::AbreAjuda);

    // Image4 arms and Image5 fires; see Image5Click.
    Image4 = new TImage(this, 7, 576, 17, 25);
    Image5 = new TImage(this, 776, 576, 17, 25);
    connect(Image4, &TImage::Click, this, &TForm1::Image4Click);
    connect(Image5, &TImage::Click, this, &TForm1::Image5Click);

    ImgRamdom = new TImage(this, 136, 321, 19, 18);
    ImgRamdom->setPixmap(AssistPicture());
    ImgRamdom->hide();
    connect(ImgRamdom, &TImage::DblClick, this, &TForm1::ImgRamdomDblClick);

    // Both colour emblems are loaded once; ExibePlacar swaps them between top and bottom by which
    // colour is on top.
    ImgBranca = LoadPicture(":/images/branca.png", QSize(45, 51));
    ImgPreta = LoadPicture(":/images/preta.png", QSize(45, 51));
    Img_UP = new QLabel(this);
    Img_UP->setGeometry(49, 206, 45, 51);
    Img_Down = new QLabel(this);
    Img_Down->setGeometry(49, 387, 45, 51);
    Img_UP->setPixmap(ImgPreta);
    Img_Down->setPixmap(ImgBranca);

    const QFont statusFont = PixelFont("Arial", 11, true);
    const QFont scoreFont = PixelFont("Arial", 29, true);
    const QFont nameFont = PixelFont("Arial", 12, true);
    // Each side has a row for status ("CPU" or "Online"), score and name; the top side is the
    // opponent's seat unless the computer sits below.
    LBST_UP = MakeLabel(this, 96, 202, 46, 14, statusFont);
    LBPT_UP = MakeLabel(this, 101, 216, 40, 34, scoreFont);
    LbNome_UP = MakeLabel(this, 8, 264, 140, 16, nameFont);
    LBST_Down = MakeLabel(this, 96, 381, 46, 14, statusFont);
    LBPT_Down = MakeLabel(this, 101, 396, 40, 34, scoreFont);
    LbNome_Down = MakeLabel(this, 7, 449, 140, 16, nameFont);

    // Each track holds an 8-pixel shape, hidden and starting at x 48; TimerPGTimer shows it and
    // moves it back and forth while the computer is to move.
    auto makeTrack = [this](int left, int top, int width) {
        auto* track = new QFrame(this);
        track->setGeometry(left, top, width, 9);
        track->setObjectName("Track");
        track->setStyleSheet("#Track { background: transparent; }");
        auto* shape = new QFrame(track);
        shape->setGeometry(48, 0, 8, 9);
        shape->setStyleSheet("background: #9a9a9a; border: 1px solid #6a6a6a; border-radius: 2px;");
        shape->hide();
        return std::pair{track, shape};
    };
    // The remote indicator belongs to the top row and the local one to the bottom row.
    std::tie(SBRemoto, PgRemoto) = makeTrack(56, 285, 77);
    std::tie(SBLocal, PgLocal) = makeTrack(55, 469, 80);

    Label1 = MakeLabel(this, 36, 510, 117, 17, PixelFont("Arial", 12, true));

    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setGeometry(51, 544, 44, 25);
    SpeedButton4->setToolTip("Voltar jogada");
    SpeedButton4->setIcon(ArrowIcon(false));
    SpeedButton5 = new QToolButton(this);
    SpeedButton5->setGeometry(110, 544, 44, 25);
    SpeedButton5->setToolTip("Próxima jogada");
    SpeedButton5->setIcon(ArrowIcon(true));
    for (QToolButton* button : {SpeedButton4, SpeedButton5}) {
        button->setAutoRaise(true);
        button->setIconSize(QSize(22, 16));
        // Buttons that take no focus leave the focus wherever the board code put it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet("QToolButton { background: transparent; border: none; }"
                              "QToolButton:hover { background: rgba(255, 230, 180, 40); border-radius: 4px; }"
                              "QToolButton:pressed { background: rgba(0, 0, 0, 90); }");
    }
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(170, 102, 458, 458);
    Panel1->setStyleSheet("#Panel1 { background: rgb(24, 23, 23); }");
    // Placed at (1,1), so a one-pixel rim of the panel's colour frames the board; AjeitaForm later
    // sets the real sizes.
    ChessBrd1 = new TChessBrd(Panel1);
    ChessBrd1->move(1, 1);

    Panel_Menu_off = new QWidget(this);
    Panel_Menu_off->setGeometry(642, 141, 104, 172);
    // Able to hold the focus that the move, activation and restart code gives it.
    Panel_Menu_off->setFocusPolicy(Qt::StrongFocus);
    // Six stacked places, each starting where the one above ends or one pixel inside it.
    const QRect offPlaces[6] = {{0, 0, 105, 30}, {0, 29, 104, 29}, {0, 58, 104, 28},
                                {0, 86, 104, 29}, {0, 115, 104, 29}, {0, 144, 105, 28}};
    for (int i = 0; i < 6; ++i) {
        const QRect& r = offPlaces[i];
        // Each item has a normal (a) and a highlighted (b) picture, which AjeitaMenuOff swaps.
        img_menu_a[i] = LoadPicture(QString(":/images/menu_off_%1a.png").arg(i + 1), r.size());
        img_menu_b[i] = LoadPicture(QString(":/images/menu_off_%1b.png").arg(i + 1), r.size());
        img_menu[i] = new TImage(Panel_Menu_off, r.x(), r.y(), r.width(), r.height());
        img_menu[i]->setPixmap(img_menu_a[i]);
        img_menu[i]->setCursor(Qt::PointingHandCursor);
        // Passes i + 1, because AjeitaMenuOff numbers the items 1 to 6 and keeps 0 for none.
        connect(img_menu[i], &TImage::MouseMove, this, [this, i] { AjeitaMenuOff(i + 1); });
    }
    connect(img_menu[0], &TImage::Click, this, &TForm1::img_menu_1Click);
    connect(img_menu[1], &TImage::Click, this, &TForm1::img_menu_2Click);
    connect(img_menu[2], &TImage::Click, this, &TForm1::img_menu_3Click);
    connect(img_menu[3], &TImage::Click, this, &TForm1::img_menu_4Click);
    connect(img_menu[4], &TImage::Click, this, &TForm1::img_menu_5Click);
    // The sixth item is the same close command as the window's close button.
    connect(img_menu[5], &TImage::Click, this, &TForm1::Image9Click);

    Panel_Menu_Online = new QWidget(this);
    Panel_Menu_Online->setObjectName("PanelMenuOnline");
    Panel_Menu_Online->setAttribute(Qt::WA_StyledBackground, true);
    // Starts outside the 799-pixel window at x 900 until AjeitaForm puts it over the offline menu.
    Panel_Menu_Online->setGeometry(900, 141, 104, 172);
    Panel_Menu_Online->hide();
    const QRect onPlaces[3] = {{0, 0, 104, 57}, {0, 56, 104, 57}, {0, 113, 104, 58}};
    for (int i = 0; i < 3; ++i) {
        const QRect& r = onPlaces[i];
        Img_Menu_Online_a[i] = LoadPicture(QString(":/images/menu_on_%1a.png").arg(i + 1), r.size());
        Img_Menu_Online_b[i] = LoadPicture(QString(":/images/menu_on_%1b.png").arg(i + 1), r.size());
        // Only the first two items have disabled pictures; HabilitaObj swaps them in and out.
        if (i < 2)
            Img_Menu_Online_disabled[i] = LoadPicture(QString(":/images/menu_on_%1_disabled.png").arg(i + 1), r.size());
        Img_Menu_Online[i] = new TImage(Panel_Menu_Online, r.x(), r.y(), r.width(), r.height());
        Img_Menu_Online[i]->setPixmap(Img_Menu_Online_a[i]);
        Img_Menu_Online[i]->setCursor(Qt::PointingHandCursor);
        connect(Img_Menu_Online[i], &TImage::Click, this, [this, i] {
            // Clicks go out as item numbers 1 to 3 through the hook; while the hook is unset they
            // do nothing.
            if (m_hooks.OnlineMenuClick) m_hooks.OnlineMenuClick(i + 1);
        });
    }
    // Resign and draw light up only on the local player's turn; leaving always.
    connect(Img_Menu_Online[0], &TImage::MouseMove, this, [this] {
        // Panel1 being enabled is what HabilitaObj uses to mean the local player's turn.
        if (Panel1->isEnabledTo(this)) AjeitaMenuOnline(1);
    });
    connect(Img_Menu_Online[1], &TImage::MouseMove, this, [this] {
        if (Panel1->isEnabledTo(this)) AjeitaMenuOnline(2);
    });
    connect(Img_Menu_Online[2], &TImage::MouseMove, this, [this] { AjeitaMenuOnline(3); });

    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(645, 348, 100, 202);
    ListBox1->setFont(PixelFont("Arial", 10));
    // With no eliding and no horizontal scroll bar, long move lines are cut at the list's edge.
    ListBox1->setTextElideMode(Qt::ElideNone);
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setStyleSheet(
        "QListWidget { background: black; color: white; outline: none; }"
        "QListWidget::item { padding: 0 1px; }"
        "QListWidget::item:selected { background: #6b4e2e; color: white; }"
        "QScrollBar:vertical { background: #1a1714; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #6a5a4c; min-height: 16px; border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }");

    // Chat of online games.
    Panel5 = new QWidget(this);
    Panel5->setObjectName("Panel5");
    Panel5->setAttribute(Qt::WA_StyledBackground, true);
    Panel5->setGeometry(163, 468, 462, 97);
    Panel5->setStyleSheet(
        "#Panel5 { background: black; }"
        "QPlainTextEdit { color: white; background: transparent; border: none; }"
        "QLineEdit { color: white; background: #201c1a; border: 1px solid #6a5a4c; padding: 1px 4px; }"
        "QPushButton { color: white; background: #3a3431; border: 1px solid #8a7560; border-radius: 3px; }"
        "QPushButton:hover { background: #52463e; }");
    Panel6 = new QFrame(Panel5);
    Panel6->setObjectName("Panel6");
    Panel6->setGeometry(0, 0, 462, 70);
    Panel6->setStyleSheet("#Panel6 { background: black; border: 1px solid #3a322c; }");
    Memo1 = new QPlainTextEdit(Panel6);
    Memo1->setGeometry(2, 2, 458, 66);
    Memo1->setReadOnly(true);
    Edit3 = new QLineEdit(Panel5);
    Edit3->setGeometry(0, 73, 384, 24);
    SpeedButton9 = new QPushButton("Enviar", Panel5);
    SpeedButton9->setGeometry(388, 73, 74, 24);
    // The button and Enter in the edit line both send through the same hook.
    connect(SpeedButton9, &QPushButton::clicked, this, [this] {
        if (m_hooks.SendChat) m_hooks.SendChat();
    });
    connect(Edit3, &QLineEdit::returnPressed, this, [this] {
        if (m_hooks.SendChat) m_hooks.SendChat();
    });
    Panel5->hide();

    bb1 = LoadPicture(":/images/bb1.png");
    bb2 = LoadPicture(":/images/bb2.png");
    bc1 = LoadPicture(":/images/bc1.png");
    bc2 = LoadPicture(":/images/bc2.png");
    ba1 = LoadPicture(":/images/ba1.png");
    ba2 = LoadPicture(":/images/ba2.png");

    // Owned by the window; the only code here that touches them is Image9Click, which aborts them.
    WS = new QTcpSocket(this);
    WS2 = new QTcpSocket(this);

    TimerChat = new QTimer(this);
    TimerChat->setInterval(300);
    // count lives in the lambda and lasts between ticks. The third tick (count 2) stops the timer,
    // sets count back to 0 for the next line and leaves the panel black.
    connect(TimerChat, &QTimer::timeout, this, [this, count = 0]() mutable {
        // The chat flashes dark red twice when a line arrives.
        const char* colour = count % 2 == 0 ? "rgb(128, 0, 0)" : "black";
        Panel6->setStyleSheet(QString("#Panel6 { background: %1; border: 1px solid #3a322c; }").arg(colour));
        const bool last = count == 2;
        ++count;
        if (last) {
            count = 0;
            TimerChat->stop();
            Panel6->setStyleSheet("#Panel6 { background: black; border: 1px solid #3a322c; }");
        }
    });
    // Ticks every 30 ms from start-up, driving the turn markers and the thinking indicator; mates
    // and draws stop it, and restarts start it again.
    TimerPG = new QTimer(this);
    TimerPG->setInterval(30);
    connect(TimerPG, &QTimer::timeout, this, &TForm1::TimerPGTimer);
    TimerPG->start();

    Icon1 = new QSystemTrayIcon(QIcon(LoadPicture(":/images/tray.png")), this);
    Icon1->setToolTip("Velmora");
    // A single click or a double click on the tray icon restores the window.
    connect(Icon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Icon1Click();
    });
}

void TForm1::ConnectBoard() {
    TChessBrd& b = *ChessBrd1;
    // Board defaults; FormCreate then overrides depth, lines, animation delay and orientation from
    // the settings.
    b.SetAnimateMoves(true);
    b.SetAnimationDelay(0);
    b.SetBoardLines(false);
    b.SetBorderColor(Qt::black);
    b.SetCastlingAllowed(AllCastling);
    b.SetCoordFont(PixelFont("Arial", 9));
    b.SetCoordColor(Qt::white);
    b.SetDisplayCoords(0);
    b.SetPosition("init");
    b.SetSearchDepth(1);
    b.SetSizeOfBorder(24);
    b.SetSizeOfSquare(51);
    b.SetSquareColorDark(Qt::gray);
    b.SetSquareColorLight(QColor(192, 192, 192));
    b.SetWhiteOnTop(false);
    b.SetWhiteToMove(true);
    b.SetThinkingPriority(tpNormal);
    // The custom pieces are used only when the image passes IsPieceSet; otherwise the board's own
    // pieces stay.
    const QImage pieces(":/pieces/main.bmp");
    if (TChessBrd::IsPieceSet(pieces)) b.SetCustomPieceSet(pieces);
    b.SetResizable(false);

    ChessEvents& ev = b.Events();
    // Each board event is forwarded to its handler, and most handlers ignore the squares and piece
    // they are given.
    ev.OnLegalMove = [this](Square from, Square to) { ChessBrd1LegalMove(from, to); };
    ev.OnCapture = [this](Square, Square, char) { ChessBrd1Capture(); };
    ev.OnCheck = [this](Square, Square) { ChessBrd1Check(); };
    ev.OnPromotion = [this](Square, Square, char&) { ChessBrd1Promotion(); };
    ev.OnMate = [this](Square, Square) { ChessBrd1Mate(); };
    ev.OnDraw = [this] { ChessBrd1Draw(); };
    ev.OnIllegalMove = [this](Square) { ChessBrd1IllegalMove(); };
    b.OnDragDrop = [this](int, int) { ChessBrd1DragDrop(); };
    b.OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ChessBrd1MouseUp(); };
}

void TForm1::FormCreate() {
    ShellState& s = m_state;
    s.ProgramVersion = {5, 8, 6};
    // A value that is not a whole number (or not a level) reads as its default, and the
    // settings after it are still read.
    s.WhiteBelow = ReadSetting("BrancasEmbaixo", "False") == "True";
    s.AnimationSetting = ReadWholeSetting("AnimationDelay", 1, 0, 4);
    s.CoordsOn = ReadSetting("Coordenadas", "0") != "0";
    s.LinesOn = ReadSetting("Linhas", "1") == "1";
    s.SoundOn = ReadSetting("Som", "1") == "1";
    s.Level = ReadWholeSetting("Nivel", 1, 1, 6);
    s.NickIP = ReadSetting("NickIP", "Jogador");
    s.NickNet = ReadSetting("NickNet", "Jogador");
    s.Jog1 = ReadSetting("Jog1", "Jogador 1");
    s.Jog2 = ReadSetting("Jog2", "Jogador 2");
    const QString rj = ReadSetting("RJ", "False");
    // The assist switch is shown only when RJ holds exactly this value, so the default "False"
    // hides it.
    ImgRamdom->setVisible(rj == "wexA");

    TChessBrd& b = *ChessBrd1;
    b.SetSearchDepth(s.Level);
    b.SetBoardLines(s.LinesOn);
    b.SetAnimationDelay(s.AnimationSetting);
    // The setting is about white being below, and the board asks about white being on top, hence
    // the negation.
    b.SetWhiteOnTop(!s.WhiteBelow);
    AplicaCoordenadas();

    LbNome_UP->clear();
    LbNome_Down->clear();
    LBST_UP->clear();
    LBST_Down->clear();
    // Both scores start at "0" until ExibePlacar writes the counts.
    LBPT_UP->setText("0");
    LBPT_Down->setText("0");
}

// ---- life cycle ---------------------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // m_shown lets FormShow run only on the first showing, not after a minimise and restore.
    if (m_shown) return;
    m_shown = true;
    FormShow();
    // The first activation opens the new-game dialog. Without a window manager a window may
    // never be activated, so the first showing asks for it as well.
    QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Every later activation queues FormActivate again; its own flag makes those calls return
    // early once the dialog has been opened.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_shown)
        QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // m_closing is set as FormClose begins, so the settings are written and EndProgram is called
    // at most once, however often the window closes.
    event->accept();
    if (!m_closing) FormClose();
}

void TForm1::FormShow() {
    // 100 puts every menu item back to its normal picture and clears the hover.
    AjeitaMenuOff(100);
    AplicaSkin(2);
    if (FrmSplash) {
        FrmSplash->hide();
        // Nulled after deleteLater because Startup deletes FrmSplash after the event loop ends,
        // and deleting null does nothing.
        FrmSplash->deleteLater();
        FrmSplash = nullptr;
    }
}

void TForm1::FormActivate() {
    // Lets pending events, such as painting, run before the modal dialog blocks.
    QCoreApplication::processEvents();
    // Runs once, and only when the new-game dialog exists.
    if (m_state.FirstActivationDone || !FrmNovoJogo) return;
    m_state.FirstActivationDone = true;
    FrmNovoJogo->exec();
    ExibePlacar();
    // Offline, the focus goes to the menu panel.
    if (!m_state.OnlineActive) Panel_Menu_off->setFocus();
}

void TForm1::FormClose() {
    m_closing = true;
    const ShellState& s = m_state;
    // Only these four settings are written here; the level, the names and the orientation are not
    // written by this method.
    WriteShellSetting("AnimationDelay", QString::number(s.AnimationSetting));
    WriteShellSetting("Coordenadas", s.CoordsOn ? "1" : "0");
    WriteShellSetting("Linhas", s.LinesOn ? "1" : "0");
    WriteShellSetting("Som", s.SoundOn ? "1" : "0");
    if (EndProgram) EndProgram(0);
}

// ---- layouts and input ---------------------------------------------------------------------

void TForm1::AjeitaForm() {
    // Online means a 368-pixel board at (209,90) with the chat below and the online menu over the
    // offline menu's place; offline means a 464-pixel board with no chat.
    if (m_state.OnlineActive) {
        Panel1->setGeometry(209, 90, 370, 370);
        ChessBrd1->setGeometry(1, 1, 368, 368);
        Panel5->setGeometry(163, 468, 462, 97);
        Panel5->show();
        Panel_Menu_Online->setGeometry(Panel_Menu_off->geometry());
        Panel_Menu_Online->setStyleSheet("#PanelMenuOnline { background: black; }");
        Panel_Menu_Online->show();
        Panel_Menu_off->hide();
    } else {
        Panel_Menu_off->show();
        Panel_Menu_Online->hide();
        Panel1->setGeometry(163, 98, 466, 466);
        ChessBrd1->setGeometry(1, 1, 464, 464);
        Panel5->hide();
    }
    // After each layout the requested mode is brought into line with the active one.
    m_state.OnlineRequested = m_state.OnlineActive;
}

// Enables or disables the board and swaps the first two online items between normal and disabled
// pictures; the third item is left as it is.
void TForm1::HabilitaObj(bool enabled) {
    Panel1->setEnabled(enabled);
    for (int i = 0; i < 2; ++i)
        Img_Menu_Online[i]->setPixmap(enabled ? Img_Menu_Online_a[i] : Img_Menu_Online_disabled[i]);
}

void TForm1::AplicaCoordenadas() {
    // Coordinates on shows the West and North edges; off is the empty set.
    ChessBrd1->SetDisplayCoords(m_state.CoordsOn ? CoordSet(CoordBit(West) | CoordBit(North)) : CoordSet(0));
}

// 0 and 1 choose their own square pictures, 2 and 3 share the same pair, and any other value
// leaves the squares unchanged.
void TForm1::AplicaSkin(int n) {
    const QPixmap* light = nullptr;
    const QPixmap* dark = nullptr;
    switch (n) {
    case 0: light = &bb1; dark = &bb2; break;
    case 1: light = &bc1; dark = &bc2; break;
    case 2:
    case 3: light = &ba1; dark = &ba2; break;
    default: return;
    }
    ChessBrd1->SetSquareLight(light->toImage());
    ChessBrd1->SetSquareDark(dark->toImage());
}

// ---- window commands -----------------------------------------------------------------------

void TForm1::TocaSom(const QString& file, SoundManner manner) { velmora::TocaSom(m_state.SoundOn, file, manner); }

void TForm1::AbreAjuda() { velmora::AbreAjuda(m_state.SoundOn); }

// Each '\r' becomes '\n', so messages built with "\r\r" break into paragraphs; plain text keeps
// names from being read as markup.
void TForm1::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, "Velmora", QString(text).replace('\r', '\n'), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setStyleSheet(DialogStyleSheet());
    box.exec();
}

void TForm1::Image9Click() {
    TocaSom("Click.wav");
    AjeitaMenuOff(0);
    if (m_state.OnlineActive) {
        // Any socket that is not unconnected is aborted, and events are then processed so the
        // abort's signals are handled before the window closes.
        for (QTcpSocket* socket : {WS, WS2})
            if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
        QCoreApplication::processEvents();
    }
    close();
}

void TForm1::Image3Click() {
    TocaSom("Click.wav");
    showMinimized();
}

void TForm1::Image1Click() {
    TocaSom("Click.wav");
    // Without an about box the click only plays its sound.
    if (!FrmSobre) return;
    FrmSobre->show();
    FrmSobre->raise();
    FrmSobre->activateWindow();
}

// Arms Image5. A click on Image5 sends one info request only when armed and online, and it uses up
// the arming even offline.
void TForm1::Image4Click() { m_state.InfoArmed = true; }

void TForm1::Image5Click() {
    if (!m_state.InfoArmed) return;
    m_state.InfoArmed = false;
    if (m_state.OnlineActive && m_hooks.InfoRequest) m_hooks.InfoRequest();
}

void TForm1::ImgRamdomDblClick() {
    ShellState& s = m_state;
    // Both sides are taken from the computer first, so switching the assist off leaves the
    // computer no side.
    s.EngineAssist = !s.EngineAssist;
    ChessBrd1->SetComputerPlaysWhite(false);
    ChessBrd1->SetComputerPlaysBlack(false);
    if (s.EngineAssist) {
        // The engine takes the side at the bottom.
        if (ChessBrd1->WhiteOnTop())
            ChessBrd1->SetComputerPlaysBlack(true);
        else
            ChessBrd1->SetComputerPlaysWhite(true);
    }
}

void TForm1::Icon1Click() {
    // Falls back to the primary screen when the window reports none.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Restores only a window whose top is at or below the screen's height: with a screen 1080
    // high, y 2000 is moved back to the saved tops and y 300 is left alone.
    if (!screen || y() < screen->geometry().height()) return;
    move(x(), m_state.SavedTopMain);
    if (FrmNovoJogo) FrmNovoJogo->move(FrmNovoJogo->x(), m_state.SavedTopNewGame);
    if (FrmConnect) FrmConnect->move(FrmConnect->x(), m_state.SavedTopConnect);
    Icon1->hide();
    show();
    raise();
}

// ---- board events --------------------------------------------------------------------------

QString TForm1::NowText() const { return CurrentTime().toString("hh:mm:ss"); }

// An empty or unreadable start time gives an empty string, and the caller then adds no line.
QString TForm1::ElapsedLine() const {
    const QTime start = QTime::fromString(m_state.GameStartTime, "hh:mm:ss");
    if (!start.isValid()) return {};
    // Wraps past midnight: a start at 23:59:50 with the time now 00:00:10 gives -86380, which plus
    // 86400 is 20, so the line reads "Tempo: 00:00:20 hs".
    int seconds = start.secsTo(CurrentTime()) % 86400;
    if (seconds < 0) seconds += 86400;
    return "Tempo: " + QTime(0, 0).addSecs(seconds).toString("hh:mm:ss") + " hs";
}

// The whole list is rebuilt from the board each time; with selectLast the list takes the focus and
// selects its last line.
void TForm1::RebuildMoveList(bool selectLast) {
    QStringList lines;
    ChessBrd1->GetMoveList(lines);
    ListBox1->clear();
    ListBox1->addItems(lines);
    if (selectLast && ListBox1->count() > 0) {
        ListBox1->setFocus();
        ListBox1->setCurrentRow(ListBox1->count() - 1);
    }
}

// Online, a move marked as the peer's records LastMover 2. Any other move is sent as
// "Jogada:>:>:<from>(/)<to>", so 12 and 28 give "Jogada:>:>:12(/)28", and records LastMover 1.
void TForm1::ChessBrd1LegalMove(int oldSq, int newSq) {
    ShellState& s = m_state;
    if (s.OnlineActive) {
        if (s.MoveFromPeer) {
            s.LastMover = 2;
        } else {
            if (s.EngineAssist) {
                // The engine's move goes out after a pause a person might take.
                HabilitaObj(false);
                // Two waits of at least 1000 ms and 500 ms, each with a random part added.
                WaitMs(1000 + ProgramRandom().Random(4000));
                WaitMs(500 + ProgramRandom().Random(4000));
            }
            if (m_hooks.EnviaMensagem)
                m_hooks.EnviaMensagem(QString("Jogada:>:>:%1(/)%2").arg(oldSq).arg(newSq));
            s.LastMover = 1;
        }
        // After the peer's move the board is enabled for the local turn; after a local move it is
        // disabled. The flag is then cleared, so the next move counts as local unless it is marked
        // again.
        HabilitaObj(s.MoveFromPeer);
        s.MoveFromPeer = false;
        if (Edit3->isVisible()) Edit3->setFocus();
    }
    // Waits for the move sound to end, silently when the file is missing.
    TocaSom("PjdSom1.wav", SoundManner::SyncSilentWhenMissing);
    RebuildMoveList(true);
    Label1->clear();
    if (!s.OnlineActive) Panel_Menu_off->setFocus();
    // The search depth is chosen again after each move, from the mode, the assist, the level and
    // the number of list lines.
    ChessBrd1->SetSearchDepth(velmora::EscolheProfundidade(ProgramRandom(), s.OnlineActive, s.EngineAssist, s.Level,
                                                            ListBox1->count()));
}

void TForm1::ChessBrd1Capture() {
    TocaSom("Captura.wav");
    Label1->setText("Captura!");
}

void TForm1::ChessBrd1Check() {
    TocaSom("Cheque.wav");
    Label1->setText("Xeque!");
}

void TForm1::ChessBrd1Promotion() {
    TocaSom("Bell.wav");
    Label1->setText("Peão Promovido!");
}

void TForm1::ChessBrd1Mate() {
    ShellState& s = m_state;
    TimerPG->stop();
    PgLocal->hide();
    PgRemoto->hide();
    Label1->setText("Xeque Mate!");
    ListBox1->addItem("");
    ListBox1->addItem("Xeque Mate!");
    const QString elapsed = ElapsedLine();
    if (!elapsed.isEmpty()) ListBox1->addItem(elapsed);
    TocaSom("mate.wav");

    TChessBrd& b = *ChessBrd1;
    if (s.OnlineActive) {
        // Whoever moved last gave the mate; the peer counts the same on its side.
        if (s.LastMover == 2)
            ++s.OpponentWins;
        else
            ++s.LocalWins;
        // The board and the whole window stay disabled through a 4-second pause; then the next
        // game begins with the colours swapped.
        HabilitaObj(false);
        setEnabled(false);
        WaitMs(4000);
        setEnabled(true);
        IniciaProximaOnline();
    } else {
        // The side to move is the mated side; the computer and the black player are the opponent.
        const bool whiteMated = b.WhiteToMove();
        // The side to move is the mated one. White mated with the computer on white means the
        // local player won; white mated with the computer not on white means the local player,
        // playing white, lost.
        const bool localWon = whiteMated == b.ComputerPlaysWhite();
        if (localWon)
            ++s.LocalWins;
        else
            ++s.OpponentWins;
        ShowMessage((localWon ? s.LocalNick : s.OpponentNick) + " Ganhou");
        QCoreApplication::processEvents();
        // Restarts the game once the message has been closed.
        img_menu_2Click();
        QCoreApplication::processEvents();
    }
    // The score is refreshed on both paths.
    ExibePlacar();
}

void TForm1::ChessBrd1Draw() {
    ShellState& s = m_state;
    TimerPG->stop();
    PgLocal->hide();
    PgRemoto->hide();
    TocaSom("Empate.wav");
    Label1->setText("Jogo empatado!");
    ListBox1->addItem("");
    ListBox1->addItem("Jogo empatado");
    const QString elapsed = ElapsedLine();
    if (!elapsed.isEmpty()) ListBox1->addItem(elapsed);

    // Offline, a draw restarts at once and changes no score.
    if (!s.OnlineActive) {
        img_menu_2Click();
        return;
    }
    setEnabled(false);
    WaitMs(4000);
    setEnabled(true);
    IniciaProximaOnline();
    QCoreApplication::processEvents();
    // The colours have changed sides: the emblems must follow, as after a mate.
    ExibePlacar();
}

// After an online result: swap the colours (white, at the bottom, moves first) and start the next game.
void TForm1::IniciaProximaOnline() {
    ShellState& s = m_state;
    TChessBrd& b = *ChessBrd1;
    // Flips the board, then enables it only when white, which moves first, is now at the bottom,
    // which is the local player's side.
    b.SetWhiteOnTop(!b.WhiteOnTop());
    HabilitaObj(!b.WhiteOnTop());
    // With the assist on, the computer loses both sides here, although the assist flag stays set.
    if (s.EngineAssist) {
        b.SetComputerPlaysBlack(false);
        b.SetComputerPlaysWhite(false);
        b.SetSearchDepth(velmora::EscolheProfundidade(ProgramRandom(), s.OnlineActive, s.EngineAssist, s.Level,
                                                       ListBox1->count()));
    }
    b.NewGame();
    QCoreApplication::processEvents();
    // Restarts the indicator that the result stopped.
    TimerPG->start();
}

void TForm1::ChessBrd1IllegalMove() {
    // The first illegal move made without any drag shows the instructions; after that, or after
    // any drag, only the short notice is shown.
    if (m_state.DragSeen) {
        Label1->setText("Não permitido!");
        return;
    }
    Label1->setText("Clique e arraste!");
    QCoreApplication::processEvents();
    // The colour named is the side to move.
    ShowMessage(QString("Suas peças são as ") + (ChessBrd1->WhiteToMove() ? "Brancas" : "Pretas") +
                "\r\rPara jogar, clique na peça, arraste para o local desejado e então solte"
                "\r\rSerão aceitos somente movimentos válidos");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Set after the message, so the instructions appear only once.
    m_state.DragSeen = true;
}

void TForm1::ChessBrd1DragDrop() { m_state.DragSeen = true; }

void TForm1::ChessBrd1MouseUp() {
    if (Edit3->isVisible()) Edit3->setFocus();
}

// ---- restart, stepping ---------------------------------------------------------------------

void TForm1::img_menu_2Click() {
    QCoreApplication::processEvents();
    TocaSom("Click.wav", SoundManner::Sync);
    Panel1->setEnabled(true);
    AjeitaMenuOff(0);
    m_state.GameStartTime = NowText();
    ChessBrd1->NewGame();
    TimerPG->start();
    // White moves first, so a computer playing white starts thinking at once.
    if (ChessBrd1->ComputerPlaysWhite()) ChessBrd1->StartThinking();
    Label1->setText("Jogo Reiniciado");
    ListBox1->clear();
}

void TForm1::SpeedButton4Click() {
    TocaSom("Click.wav");
    // Online, stepping is refused, though the click sound still plays.
    if (m_state.OnlineActive) return;
    ChessBrd1->StepBack();
    RebuildMoveList(false);
}

void TForm1::SpeedButton5Click() {
    TocaSom("Click.wav");
    if (m_state.OnlineActive) return;
    ChessBrd1->StepForward();
    RebuildMoveList(false);
}

// ---- scoreboard, menus, indicator ----------------------------------------------------------

QString TForm1::LevelText(int level) {
    static const char* const texts[] = {"Nivel Principiante", "Nivel Amador", "Nivel Médio",
                                        "Nivel Experiente", "Nivel Profissional", "Nivel Master"};
    // Levels 1 to 6 only; anything else gives an empty string, and ExibePlacar then leaves the
    // name label as it was.
    return level >= 1 && level <= 6 ? QString::fromUtf8(texts[level - 1]) : QString();
}

void TForm1::ExibePlacar() {
    ShellState& s = m_state;
    const TChessBrd& b = *ChessBrd1;
    const bool whiteOnTop = b.WhiteOnTop();
    Img_UP->setPixmap(whiteOnTop ? ImgBranca : ImgPreta);
    Img_Down->setPixmap(whiteOnTop ? ImgPreta : ImgBranca);

    // Where the computer sits: its colour on top means on top, the other colour means below. When
    // it plays both colours, the top seat is found first.
    enum { NoComputer, ComputerOnTop, ComputerBelow } seat = NoComputer;
    if (whiteOnTop) {
        if (b.ComputerPlaysWhite())
            seat = ComputerOnTop;
        else if (b.ComputerPlaysBlack())
            seat = ComputerBelow;
    } else {
        if (b.ComputerPlaysBlack())
            seat = ComputerOnTop;
        else if (b.ComputerPlaysWhite())
            seat = ComputerBelow;
    }
    const QString level = LevelText(s.Level);
    if (seat == ComputerOnTop) {
        LBST_UP->setText("CPU");
        LBST_Down->clear();
        LbNome_Down->setText(s.LocalNick);
        LBPT_UP->setText(QString::number(s.OpponentWins));
        LBPT_Down->setText(QString::number(s.LocalWins));
        if (!level.isEmpty()) LbNome_UP->setText(level);
        // Built from the label, e.g. "CPU - Nivel Médio" at level 3; the offline mate message uses
        // it.
        s.OpponentNick = "CPU - " + LbNome_UP->text();
    } else if (seat == ComputerBelow) {
        LBST_UP->clear();
        LBST_Down->setText("CPU");
        LbNome_UP->setText(s.LocalNick);
        LBPT_UP->setText(QString::number(s.LocalWins));
        LBPT_Down->setText(QString::number(s.OpponentWins));
        if (!level.isEmpty()) LbNome_Down->setText(level);
        s.OpponentNick = "CPU - " + LbNome_Down->text();
    } else {
        // With no computer, the top status reads "Online" or nothing, and the names and scores
        // keep their seats.
        LBST_UP->setText(s.OnlineActive ? "Online" : "");
        LBST_Down->clear();
        LbNome_UP->setText(s.OpponentNick);
        LbNome_Down->setText(s.LocalNick);
        LBPT_UP->setText(QString::number(s.OpponentWins));
        LBPT_Down->setText(QString::number(s.LocalWins));
    }
}

// k from 1 to 6 highlights that item and restores the one before; 0 clears the highlight; 100
// restores all six. With the hover at 2, k 4 restores item 2 and highlights item 4. MenuHover is
// shared with the online menu.
void TForm1::AjeitaMenuOff(int k) {
    int& hover = m_state.MenuHover;
    if (k == hover) return;
    if (k == 100) {
        for (int i = 0; i < 6; ++i) img_menu[i]->setPixmap(img_menu_a[i]);
        hover = 0;
        return;
    }
    if (hover >= 1 && hover <= 6) img_menu[hover - 1]->setPixmap(img_menu_a[hover - 1]);
    if (k >= 1 && k <= 6) img_menu[k - 1]->setPixmap(img_menu_b[k - 1]);
    hover = k;
}

// The same numbering for the three online items. When it is not the local turn, only the leave
// item is set back to normal and the hover is still recorded.
void TForm1::AjeitaMenuOnline(int k) {
    int& hover = m_state.MenuHover;
    if (k == hover) return;
    if (!Panel1->isEnabledTo(this)) {
        // Not the local player's turn: resign and draw keep their disabled pictures.
        Img_Menu_Online[2]->setPixmap(Img_Menu_Online_a[2]);
        hover = k;
        return;
    }
    if (k == 100) {
        for (int i = 0; i < 3; ++i) Img_Menu_Online[i]->setPixmap(Img_Menu_Online_a[i]);
        hover = 0;
        return;
    }
    if (hover >= 1 && hover <= 3) Img_Menu_Online[hover - 1]->setPixmap(Img_Menu_Online_a[hover - 1]);
    if (k >= 1 && k <= 3) Img_Menu_Online[k - 1]->setPixmap(Img_Menu_Online_b[k - 1]);
    hover = k;
}

// Moving over the background clears the highlight of whichever menu is showing.
void TForm1::Image2MouseMove() {
    if (m_state.OnlineActive)
        AjeitaMenuOnline(0);
    else
        AjeitaMenuOff(0);
}

void TForm1::img_menu_1Click() {
    TocaSom("Click.wav", SoundManner::Sync);
    AjeitaMenuOff(0);
    if (!FrmNovoJogo) return;
    // The dialog's label reads "Sair" when LeavingByChoice is set and "Cancelar" otherwise; the
    // flag is cleared at once, so it counts for one opening only.
    FrmNovoJogo->Label8->setText(m_state.LeavingByChoice ? "Sair" : "Cancelar");
    m_state.LeavingByChoice = false;
    FrmNovoJogo->exec();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ExibePlacar();
}

void TForm1::img_menu_3Click() {
    // The options open only offline.
    if (m_state.OnlineActive) return;
    AjeitaMenuOff(0);
    TocaSom("Click.wav", SoundManner::Sync);
    if (FrmOpc) FrmOpc->exec();
}

void TForm1::img_menu_4Click() {
    TocaSom("Click.wav", SoundManner::Sync);
    // The save and open windows exist only in builds made with saved games, as Startup creates
    // them; otherwise a message says so.
    if (FrmSalvar)
        FrmSalvar->exec();
    else
        ShowMessage("Salvar jogos não está disponível nesta versão.");
}

void TForm1::img_menu_5Click() {
    TocaSom("Click.wav", SoundManner::Sync);
    if (FrmAbrir)
        FrmAbrir->exec();
    else
        ShowMessage("Abrir jogos salvos não está disponível nesta versão.");
}

void TForm1::TimerPGTimer() {
    ShellState& s = m_state;
    // A step of 0 becomes +5, so the first tick moves right.
    if (s.ProgressStep == 0) s.ProgressStep = 5;
    const TChessBrd& b = *ChessBrd1;
    const bool whiteToMove = b.WhiteToMove();
    // True when the side to move is at the bottom: with white to move and white below, ImgVez1 is
    // shown.
    const bool moverBelow = whiteToMove != b.WhiteOnTop();
    ImgVez1->setVisible(moverBelow);
    ImgVez2->setVisible(!moverBelow);
    (moverBelow ? PgRemoto : PgLocal)->hide();

    QFrame* shape = moverBelow ? PgLocal : PgRemoto;
    const QFrame* track = moverBelow ? SBLocal : SBRemoto;
    // Only while the computer is to move does the indicator show and move; otherwise it is hidden
    // and keeps its place.
    const bool computerToMove = whiteToMove ? b.ComputerPlaysWhite() : b.ComputerPlaysBlack();
    if (!computerToMove) {
        shape->hide();
        return;
    }
    shape->show();
    int left = shape->x() + s.ProgressStep;
    // Bounces 5 pixels a tick. On the 80-pixel track from 48: 53, 58, 63, 68, then 73 + 8 ≥ 80
    // clamps to 72 and turns left, down to 0, where it turns right again.
    if (s.ProgressStep > 0 && left + shape->width() >= track->width()) {
        left = track->width() - shape->width();
        s.ProgressStep = -5;
    } else if (s.ProgressStep < 0 && left <= 0) {
        left = 0;
        s.ProgressStep = 5;
    }
    shape->move(left, shape->y());
}

}  // namespace velmora
