// BoardWidget.cpp - the board widget: properties, painting, drag and drop, animation and the engine hand-off.
#include "BoardWidget.h"

#include "GameRecord.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

constexpr int DragThreshold = 5;  // pixels the pointer moves before a pressed piece lifts
constexpr int ResizeCorner = 10;  // the bottom-right area that resizes a resizable board
const char* const PieceLetters = "PNBRQKpnbrqk";

// The built-in piece set when the compiled-in picture is missing: discs with the piece letter,
// in the usual layout (pieces, masks, black pieces, masks).
QImage FallbackPieceSet() {
    const int P = 40;
    QImage set(6 * P, 4 * P, QImage::Format_RGB32);
    set.fill(Qt::white);
    QPainter p(&set);
    QFont f("DejaVu Sans");
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    const char* kinds = "PNBRQK";
    for (int colour = 0; colour < 2; ++colour) {
        for (int j = 0; j < 6; ++j) {
            QRect cell(j * P, 2 * colour * P, P, P);
            QRect disc = cell.adjusted(4, 4, -4, -4);
            p.fillRect(cell, QColor(0, 128, 128));
            p.setPen(QPen(colour == 0 ? Qt::black : Qt::white, 2));
            p.setBrush(colour == 0 ? QColor(245, 240, 225) : QColor(40, 40, 40));
            p.drawEllipse(disc);
            p.drawText(disc, Qt::AlignCenter, QString(QChar(kinds[j])));
            QRect maskCell = cell.translated(0, P);
            p.setPen(Qt::black);
            p.setBrush(Qt::black);
            p.drawEllipse(maskCell.adjusted(4, 4, -4, -4));
        }
    }
    return set;
}

// Restores a counter when a scope ends, also when an event handler throws.
struct DepthGuard {
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    int& depth;
};

bool SameGameState(const ChessGame& a, const ChessGame& b) {
    return a.Board() == b.Board() && a.WhiteToMove() == b.WhiteToMove() && a.EnPassant() == b.EnPassant() &&
           a.CastlingAllowed() == b.CastlingAllowed();
}

}  // namespace

// What the rules call back while they play a move, step through history or reset the board.
// Painting hooks record which squares are shown without their piece and repaint those squares;
// the paint itself always draws from the game's board.
class BoardWidget::Hooks : public ChessGameHooks {
public:
    explicit Hooks(BoardWidget* b) : m_b(b) {}
    void HaltEngine() override { m_b->HaltEngine(); }
    void StartThinking() override { m_b->StartThinking(); }
    void Repaint() override {
        for (Square s = 1; s <= 64; ++s) m_b->m_hidden[s] = m_b->m_dragging && !m_b->m_dragDead && s == m_b->m_dragFrom;
        m_b->RepaintAll();
    }
    void DrawSquare(Square s) override {
        if (s < 1 || s > 64) return;
        m_b->m_hidden[s] = true;
        m_b->RepaintSquare(s);
    }
    void DrawPiece(Square s, char) override {
        if (s < 1 || s > 64) return;
        m_b->m_hidden[s] = false;
        m_b->RepaintSquare(s);
    }
    // The grid lines are part of every square's paint.
    void DrawGridLines() override {}
    void RedrawChanged(const std::string& old) override {
        const auto& board = m_b->m_game.Board();
        for (Square s = 1; s <= 64; ++s) {
            char before = s <= old.size() ? old[s - 1] : ' ';
            if (before != board[s]) {
                m_b->m_hidden[s] = false;
                m_b->RepaintSquare(s);
            }
        }
    }
    void AnimateMove(Square from, Square to) override {
        if (!m_b->m_animateMoves || (from == m_b->m_dragFrom && to == m_b->m_dropTo)) return;
        if (m_b->m_dragging) {
            // A move arrives while the player holds a piece: no slide, the drag is broken off.
            m_b->AbortDrag();
            return;
        }
        m_b->Slide(from, to);
    }

private:
    BoardWidget* m_b;
};

// ---- construction ----------------------------------------------------------------------------

BoardWidget::BoardWidget(QWidget* parent) : QWidget(parent), m_hooks(std::make_unique<Hooks>(this)) {
    m_game.SetHooks(m_hooks.get());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_lineStyle = QPen(Qt::black, 1, Qt::SolidLine);
    m_resizeMinSize = 100;
    m_resizeMaxSize = 1000;
    m_animateMoves = true;
    m_animationDelay = 0;
    m_game.SetPromotionPiece('q');

    // The format named, so that reading it does not load every image plugin to guess it.
    m_defaultPieceSet = QImage(QStringLiteral(":/pieces/SETTORVEL40.bmp"), "BMP");
    if (!IsPieceSet(m_defaultPieceSet)) m_defaultPieceSet = FallbackPieceSet();
    BuildPieceImages();

    m_coordFont = QFont(QStringLiteral("Arial"));
    m_coordFont.setPointSize(7);
    m_coordColor = Qt::white;

    m_sizeOfSquare = 40;
    m_sizeOfBorder = 24;
    m_borderColor = Qt::black;
    m_squareColorDark = QColor(0x80, 0x80, 0x80);   // grey
    m_squareColorLight = QColor(0xC0, 0xC0, 0xC0);  // silver

    m_game.SetComputerPlaysWhite(false);
    m_game.SetComputerPlaysBlack(false);
    m_game.SetSearchDepth(1);
    m_thinkingPriority = EnginePriority::Normal;
    resize(8 * 40 + 2 * 24, 8 * 40 + 2 * 24);
    m_game.ResetGame();

    // The engine thread, parked until the first paint starts it.
    m_invoker = new QObject(this);
    m_gate = std::make_unique<UiCallGate>([this] {
        QMetaObject::invokeMethod(
            m_invoker, [this] { m_gate->RunPending(); }, Qt::QueuedConnection);
    });
    EngineWorker::BoardLink link;
    link.PreparePass = [this](ChessGame& snapshot) { return PreparePass(snapshot); };
    link.HandOff = [this](Square from, Square to, const ChessGame& searched) { return HandOff(from, to, searched); };
    UiCallGate* gate = m_gate.get();
    m_worker = std::make_unique<EngineWorker>([gate](const std::function<void()>& fn) { return gate->RunAndWait(fn); },
                                              std::move(link));

    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, [this] { CheckComputerToMove(); });
}

BoardWidget::~BoardWidget() {
    m_destroying = true;
    m_timer.stop();
    if (qApp) qApp->removeEventFilter(this);
    if (m_floating) delete m_floating.data();
    if (m_worker) {
        // A search in progress sees the stop at its next node; a call waiting for this thread
        // is released by the closed gate. Then the thread ends and is joined.
        m_gate->Close();
        m_worker->Shutdown();
        m_worker.reset();
    }
    delete m_invoker;
    m_invoker = nullptr;
    m_game.SetHooks(nullptr);
}

// ---- game properties and operations ------------------------------------------------------

void BoardWidget::SetPosition(const std::string& value) {
    m_game.SetPosition(value);
    SyncHidden();
}

void BoardWidget::SetWhiteToMove(bool value) { m_game.SetWhiteToMove(value); }
void BoardWidget::SetEnPassant(Square value) { m_game.SetEnPassant(value); }
void BoardWidget::SetCastlingAllowed(CastleSet value) { m_game.SetCastlingAllowed(value); }
void BoardWidget::SetPromotionPiece(char value) { m_game.SetPromotionPiece(value); }
void BoardWidget::SetSearchDepth(int value) { m_game.SetSearchDepth(value); }
void BoardWidget::SetComputerPlaysWhite(bool value) { m_game.SetComputerPlaysWhite(value); }
void BoardWidget::SetComputerPlaysBlack(bool value) { m_game.SetComputerPlaysBlack(value); }

bool BoardWidget::MakeMove(Square from, Square to) {
    bool ok = m_game.MakeMove(from, to);
    SyncHidden();
    return ok;
}

bool BoardWidget::ApplyMove(Square from, Square to) {
    bool ok = m_game.ApplyMove(from, to);
    SyncHidden();
    return ok;
}

void BoardWidget::NewGame() {
    m_game.NewGame();
    SyncHidden();
}

void BoardWidget::ResetGame() {
    m_game.ResetGame();
    SyncHidden();
}

void BoardWidget::StopThinking() { m_game.StopThinking(); }

bool BoardWidget::GotoMove(int moveNo, bool whiteToMove) {
    bool ok = m_game.GotoMove(moveNo, whiteToMove);
    SyncHidden();
    return ok;
}

bool BoardWidget::StepBack() {
    bool ok = m_game.StepBack();
    SyncHidden();
    return ok;
}

bool BoardWidget::StepForward() {
    bool ok = m_game.StepForward();
    SyncHidden();
    return ok;
}

void BoardWidget::GetMoveList(QStringList& lines) const {
    std::vector<std::string> list;
    m_game.GetMoveList(list);
    for (const auto& line : list) lines.append(QString::fromStdString(line));
}

bool BoardWidget::Thinking() const { return m_worker && m_worker->Thinking(); }

// ---- looks --------------------------------------------------------------------------------

void BoardWidget::SetSizeOfSquare(int value) {
    m_sizeOfSquare = std::max(1, value);
    int side = 8 * m_sizeOfSquare + 2 * m_sizeOfBorder;
    resize(side, side);
}

void BoardWidget::SetSizeOfBorder(int value) {
    m_sizeOfBorder = std::max(0, value);
    int side = 8 * m_sizeOfSquare + 2 * m_sizeOfBorder;
    resize(side, side);
    RepaintAll();
}

void BoardWidget::SetBoardLines(bool value) {
    m_boardLines = value;
    RepaintAll();
}

void BoardWidget::SetBorderColor(const QColor& value) {
    m_borderColor = value;
    RepaintAll();
}

void BoardWidget::SetBorderBitmap(const QImage& value) {
    m_borderBitmap = value;
    m_borderPix = value.isNull() ? QPixmap() : QPixmap::fromImage(value);
    RepaintAll();
}

void BoardWidget::SetSquareColorLight(const QColor& value) {
    m_squareColorLight = value;
    RepaintAll();
}

void BoardWidget::SetSquareColorDark(const QColor& value) {
    m_squareColorDark = value;
    RepaintAll();
}

void BoardWidget::SetSquareLight(const QImage& value) {
    m_squareLight = value;
    m_squareLightPix = value.isNull() ? QPixmap() : QPixmap::fromImage(value);
    RepaintAll();
}

void BoardWidget::SetSquareDark(const QImage& value) {
    m_squareDark = value;
    m_squareDarkPix = value.isNull() ? QPixmap() : QPixmap::fromImage(value);
    RepaintAll();
}

bool BoardWidget::IsPieceSet(const QImage& image) {
    return !image.isNull() && image.width() > 0 && image.height() > 0 && image.width() * 2 == image.height() * 3;
}

void BoardWidget::SetCustomPieceSet(const QImage& value) {
    if (!IsPieceSet(value)) return;
    m_customPieceSet = value;
    BuildPieceImages();
    RepaintAll();
}

void BoardWidget::SetCustomPieceSet(std::nullptr_t) {
    m_customPieceSet = QImage();
    BuildPieceImages();
    RepaintAll();
}

void BoardWidget::SetLineStyle(const QPen& value) {
    m_lineStyle = value;
    RepaintAll();
}

void BoardWidget::SetCoordFont(const QFont& value) {
    m_coordFont = value;
    RepaintAll();
}

void BoardWidget::SetCoordColor(const QColor& value) {
    m_coordColor = value;
    RepaintAll();
}

void BoardWidget::SetDisplayCoords(CoordSet value) {
    m_displayCoords = value;
    RepaintAll();
}

void BoardWidget::SetWhiteOnTop(bool value) {
    m_whiteOnTop = value;
    RepaintAll();
}

void BoardWidget::SetResizeMinSize(int value) { m_resizeMinSize = std::min(value, m_resizeMaxSize); }
void BoardWidget::SetResizeMaxSize(int value) { m_resizeMaxSize = std::max(value, m_resizeMinSize); }

void BoardWidget::SetCustomEngine(bool value) {
    // Before the host takes over, the built-in engine is halted for good: no move of its own
    // may arrive afterwards.
    if (value && !m_customEngine) HaltEngine();
    m_customEngine = value;
    // The poll only has work while the host's engine plays; otherwise the board stays asleep.
    if (!value) m_timer.stop();
    else if (m_painted && !m_timer.isActive()) m_timer.start();
}

void BoardWidget::SetThinkingPriority(EnginePriority value) {
    m_thinkingPriority = value;
    if (m_worker) m_worker->SetPriority(value);
}

// ---- aids for the player ---------------------------------------------------------------------

void BoardWidget::SetShowLastMove(bool value) {
    m_showLastMove = value;
    RepaintInner();
}

void BoardWidget::SetShowLegalTargets(bool value) {
    m_showLegalTargets = value;
    RepaintInner();
}

void BoardWidget::SetClickToMove(bool value) {
    m_clickToMove = value;
    if (!value) ClearSelection();
}

void BoardWidget::SetFlipped(bool value) {
    if (m_flipped == value) return;
    DropHeldDrag();
    m_flipped = value;
    RepaintAll();
}

void BoardWidget::SetMarkColor(const QColor& value) {
    m_markColor = value;
    RepaintInner();
}

void BoardWidget::Select(Square sq) {
    m_selected = sq;
    RepaintInner();
}

void BoardWidget::ClearSelection() {
    if (m_selected == None) return;
    m_selected = None;
    RepaintInner();
}

Square BoardWidget::HeldSquare() const {
    if (m_dragging && !m_dragDead) return m_dragFrom;
    return m_selected;
}

std::vector<Square> BoardWidget::LegalTargets() const {
    std::vector<Square> targets;
    const Square from = HeldSquare();
    if (from == None) return targets;
    for (Square s = 1; s <= 64; ++s)
        if (s != from && m_game.IsLegalMove(from, s)) targets.push_back(s);
    return targets;
}

void BoardWidget::RefreshMarks() {
    if (m_selected != None && m_game.Board()[m_selected] == ' ') m_selected = None;
    UpdateLastMoveSquares();
    RepaintAll();
}

void BoardWidget::UpdateLastMoveSquares() {
    // The move that led to the shown moment: the history slot of the moment before it, if the
    // game has one (stepping through the history moves the mark with it).
    std::pair<Square, Square> squares{None, None};
    const int move = m_game.CurrentMove();
    const bool white = m_game.WhiteToMove();
    const int prevMove = white ? move - 1 : move;
    const bool prevWhite = !white;
    if (prevMove >= 1) {
        const Moment first = FirstMoment(m_game);
        const bool afterFirst =
            prevMove > first.MoveNo || (prevMove == first.MoveNo && (first.WhiteToMove || !prevWhite));
        if (afterFirst) {
            const MoveInfo& slot = m_game.HistorySlot(prevMove, prevWhite);
            if (slot.FromSq != None && slot.ToSq != None) squares = {slot.FromSq, slot.ToSq};
        }
    }
    if (squares == m_lastMoveSquares) return;
    const auto old = m_lastMoveSquares;
    m_lastMoveSquares = squares;
    if (!m_showLastMove) return;
    for (Square s : {old.first, old.second, squares.first, squares.second}) RepaintSquare(s);
}

void BoardWidget::RepaintInner() {
    const int B = m_sizeOfBorder, S = m_sizeOfSquare;
    m_partialPaint = true;
    repaint(QRect(B, B, 8 * S, 8 * S));
    m_partialPaint = false;
}

void BoardWidget::PaintMarks(QPainter& p, const QRect& clip) {
    const int S = m_sizeOfSquare;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    auto outline = [&](Square sq, int alpha) {
        QRect r = SquareRect(sq);
        if (!r.intersects(clip)) return;
        QColor fill = m_markColor;
        fill.setAlpha(alpha);
        p.fillRect(r, fill);
        const int w = std::max(2, S / 16);
        p.setPen(QPen(m_markColor, w));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
    };
    if (m_showLastMove && m_lastMoveSquares.first != None) {
        outline(m_lastMoveSquares.first, 70);
        outline(m_lastMoveSquares.second, 70);
    }
    if (m_selected != None) outline(m_selected, 110);
    if (m_showLegalTargets) {
        const QColor mark(20, 20, 20, 110);
        for (Square t : LegalTargets()) {
            const QRectF r = SquareRect(t);
            if (!r.intersects(clip)) continue;
            if (m_game.Board()[t] != ' ') {
                // A capture: a ring round the piece.
                const double w = std::max(3, S / 11);
                p.setPen(QPen(mark, w));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(r.adjusted(w / 2 + 1, w / 2 + 1, -w / 2 - 1, -w / 2 - 1));
            } else {
                const double d = std::max(6, S / 3);
                p.setPen(Qt::NoPen);
                p.setBrush(mark);
                p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
            }
        }
    }
    p.restore();
}

bool BoardWidget::PlayerMove(Square from, Square to) {
    if (OnChoosePromotion && IsPromotionMove(m_game, from, to)) {
        const char choice = OnChoosePromotion(from, to);
        if (choice == '\0') return false;
        const char kept = m_game.PromotionPiece();
        m_game.SetPromotionPiece(char(std::tolower(static_cast<unsigned char>(choice))));
        const bool ok = MakeMove(from, to);
        m_game.SetPromotionPiece(kept);
        return ok;
    }
    return MakeMove(from, to);
}

// ---- geometry -----------------------------------------------------------------------------

Square BoardWidget::SquareAt(int x, int y) const {
    const int B = m_sizeOfBorder, S = m_sizeOfSquare;
    int dx = x - B, dy = y - B;
    if (dx < 0 || dx >= 8 * S || dy < 0 || dy >= 8 * S) return None;
    int column = std::min(dx / S, 7), row = std::min(dy / S, 7);
    if (ViewWhiteOnTop()) {
        column = 7 - column;
        row = 7 - row;
    }
    return Square(row * 8 + column + 1);
}

QPoint BoardWidget::SquareOrigin(Square sq) const {
    if (sq < 1 || sq > 64) return QPoint(m_sizeOfBorder, m_sizeOfBorder);
    int c = (sq - 1) % 8, r = (sq - 1) / 8;
    if (ViewWhiteOnTop()) {
        c = 7 - c;
        r = 7 - r;
    }
    return QPoint(m_sizeOfBorder + c * m_sizeOfSquare, m_sizeOfBorder + r * m_sizeOfSquare);
}

bool BoardWidget::IsLightSquare(Square sq) { return (sq - 1) % 2 == ((sq - 1) / 8) % 2; }

QRect BoardWidget::SquareRect(Square sq) const {
    return QRect(SquareOrigin(sq), QSize(m_sizeOfSquare, m_sizeOfSquare));
}

QRect BoardWidget::PieceRect(Square sq) const {
    int o = (m_sizeOfSquare - m_pieceSize) / 2;
    return QRect(SquareOrigin(sq) + QPoint(o, o), QSize(m_pieceSize, m_pieceSize));
}

QSize BoardWidget::sizeHint() const {
    int side = 8 * m_sizeOfSquare + 2 * m_sizeOfBorder;
    return QSize(side, side);
}

QSize BoardWidget::minimumSizeHint() const { return QSize(8 + 2 * m_sizeOfBorder, 8 + 2 * m_sizeOfBorder); }

// ---- painting -----------------------------------------------------------------------------

void BoardWidget::BuildPieceImages() {
    const QImage& source = IsPieceSet(m_customPieceSet) ? m_customPieceSet : m_defaultPieceSet;
    const int P = source.height() / 4;
    // A set drawn for high-density screens (device pixel ratio 2) has twice the pixels in
    // each cell; its pieces keep the size of the ordinary set on the board.
    const qreal ratio = source.devicePixelRatio();
    m_pieceSize = qRound(P / ratio);
    QImage src = source.convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 6; ++j) {
            QImage image = src.copy(j * P, 2 * i * P, P, P).convertToFormat(QImage::Format_ARGB32);
            QImage mask = src.copy(j * P, 2 * i * P + P, P, P);
            // White mask pixels are transparent, every other colour opaque.
            for (int y = 0; y < P; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                for (int x = 0; x < P; ++x) {
                    if ((m[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
                    else line[x] |= 0xFF000000u;
                }
            }
            m_pieceImages[i][j] = QPixmap::fromImage(image);
            m_pieceImages[i][j].setDevicePixelRatio(ratio);
        }
    }
}

const QPixmap* BoardWidget::PieceImage(char piece) const {
    const char* at = piece ? std::strchr(PieceLetters, piece) : nullptr;
    if (!at) return nullptr;
    int index = int(at - PieceLetters);
    return &m_pieceImages[index / 6][index % 6];
}

QPixmap BoardWidget::PiecePicture(char piece) const {
    const QPixmap* image = PieceImage(piece);
    return image ? *image : QPixmap();
}

void BoardWidget::NormalizeSize() {
    if (m_normalizing) return;
    const int B = m_sizeOfBorder;
    // The square size follows the mean of width and height; the board is made square again.
    int S = ((width() + height()) / 2 - 2 * B) / 8;
    m_sizeOfSquare = std::max(1, S);
    int side = 8 * m_sizeOfSquare + 2 * B;
    if (width() != side || height() != side) {
        m_normalizing = true;
        resize(side, side);
        m_normalizing = false;
    }
    updateGeometry();
}

void BoardWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    NormalizeSize();
}

void BoardWidget::RepaintSquare(Square sq) {
    if (sq < 1 || sq > 64) return;
    m_partialPaint = true;
    repaint(QRegion(SquareRect(sq)).united(PieceRect(sq)));
    m_partialPaint = false;
}

void BoardWidget::RepaintAll() {
    m_partialPaint = false;
    repaint();
}

void BoardWidget::SyncHidden() {
    // After an operation the board shows exactly the game's position, apart from a lifted piece.
    if (m_dragging && m_game.Board()[m_dragFrom] != m_dragPiece) AbortDrag();
    if (m_selected != None && m_game.Board()[m_selected] == ' ') ClearSelection();
    UpdateLastMoveSquares();
    for (Square s = 1; s <= 64; ++s) {
        bool want = m_dragging && !m_dragDead && s == m_dragFrom;
        if (m_hidden[s] != want) {
            m_hidden[s] = want;
            if (m_game.Board()[s] != ' ') RepaintSquare(s);
        }
    }
}

void BoardWidget::paintEvent(QPaintEvent* e) {
    if (!m_partialPaint && m_game.OnPaint) m_game.OnPaint();
    NormalizeSize();
    QPainter p(this);
    const QRect clip = e->rect();
    PaintBorder(p, clip);
    PaintSquares(p, clip);
    PaintMarks(p, clip);
    PaintPieces(p, clip);
    p.end();
    if (!m_painted) {
        m_painted = true;
        StartThinking();
        if (m_customEngine) m_timer.start();
    }
}

void BoardWidget::PaintBorder(QPainter& p, const QRect& clip) {
    const int B = m_sizeOfBorder, S = m_sizeOfSquare, W = width(), H = height();
    const QRect inner(B, B, W - 2 * B, H - 2 * B);
    if (inner.contains(clip)) return;
    p.save();
    p.setClipRegion(QRegion(rect()).subtracted(inner));
    if (!m_borderPix.isNull()) p.drawTiledPixmap(rect(), m_borderPix, QPoint(0, 0));
    else p.fillRect(rect(), m_borderColor);

    if (m_displayCoords) {
        p.setFont(m_coordFont);
        p.setPen(m_coordColor);
        QFontMetrics fm(m_coordFont);
        const int F = m_coordFont.pointSize() > 0 ? m_coordFont.pointSize() : m_coordFont.pixelSize();
        const int a = (S - F) >> 1;
        const int b = ((B - F) >> 1) + 1;
        const int h = fm.height() / 4;
        const char* letters = ViewWhiteOnTop() ? "HGFEDCBA" : "ABCDEFGH";
        // Text is placed by its top-left corner.
        auto text = [&](int x, int y, const QString& s) { p.drawText(x, y + fm.ascent(), s); };
        for (int i = 0; i < 8; ++i) {
            QString rank = QString::number(ViewWhiteOnTop() ? i + 1 : 8 - i);
            QString file = QString(QChar(letters[i]));
            if (m_displayCoords & CoordBit(West)) text(b, i * S + B + a, rank);
            if (m_displayCoords & CoordBit(East)) text(W - B + b, i * S + B + a, rank);
            if (m_displayCoords & CoordBit(North)) text(i * S + B + a, b - h, file);
            if (m_displayCoords & CoordBit(South)) text(i * S + B + a, H - B + b - h, file);
        }
    }

    // The outer and the inner frame.
    QPen pen = m_lineStyle;
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, W - 1);
    p.drawRect(B - 1, B - 1, W - 2 * B + 1, W - 2 * B + 1);
    p.restore();
}

void BoardWidget::PaintSquares(QPainter& p, const QRect& clip) {
    const int B = m_sizeOfBorder, S = m_sizeOfSquare;
    const QRect inner(B, B, 8 * S, 8 * S);
    if (!inner.intersects(clip)) return;
    // Dark cells first, then light ones; a picture is tiled from the board's corner so its
    // texture runs on across all the cells of one colour.
    for (int pass = 0; pass < 2; ++pass) {
        QRegion cells;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (((column + row) % 2 == 0) == (pass == 1)) cells += QRect(B + column * S, B + row * S, S, S);
        const QPixmap& picture = pass == 0 ? m_squareDarkPix : m_squareLightPix;
        p.save();
        p.setClipRegion(cells);
        if (!picture.isNull()) p.drawTiledPixmap(rect(), picture, QPoint(0, 0));
        else p.fillRect(inner, pass == 0 ? m_squareColorDark : m_squareColorLight);
        p.restore();
    }
    PaintGridLines(p);
}

void BoardWidget::PaintGridLines(QPainter& p) {
    if (!m_boardLines) return;
    const int B = m_sizeOfBorder, S = m_sizeOfSquare, W = width(), H = height();
    p.save();
    QPen pen = m_lineStyle;
    p.setPen(pen);
    for (int i = 1; i <= 7; ++i) {
        p.drawLine(B + i * S, B, B + i * S, H - B - 1);
        p.drawLine(B, B + i * S, W - B - 1, B + i * S);
    }
    p.restore();
}

void BoardWidget::PaintPieces(QPainter& p, const QRect& clip) {
    const auto& board = m_game.Board();
    for (Square s = 1; s <= 64; ++s) {
        if (m_hidden[s]) continue;
        const QPixmap* image = PieceImage(board[s]);
        if (!image) continue;
        QRect r = PieceRect(s);
        if (r.intersects(clip)) p.drawPixmap(r.topLeft(), *image);
    }
}

// ---- engine -------------------------------------------------------------------------------

void BoardWidget::HaltEngine() {
    if (m_customEngine || !m_worker || m_destroying) return;
    // While the worker's own move is being applied it is blocked in that call and cannot touch
    // anything; a halt from an event handler there must not wait for it. Its pass then ends
    // normally and the next pass looks at whatever the handler left.
    if (m_handOffDepth > 0) return;
    m_worker->RequestStop();
    while (!m_worker->Parked()) {
        m_gate->RunPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A handler run meanwhile may have started the engine again: this halt still holds.
        if (!m_worker->StopRequested()) m_worker->RequestStop();
        m_worker->WaitParked(std::chrono::milliseconds(2));
    }
}

void BoardWidget::StartThinking() {
    if (m_destroying) return;
    if (!m_customEngine) {
        if (m_worker) m_worker->Start();
        return;
    }
    AskCustomEngine();
}

void BoardWidget::AskCustomEngine() {
    if (m_askingCustom) return;
    if (!m_game.ComputerToMove() || !m_game.OnCalculateMove || m_game.EngineHalted()) return;
    m_askingCustom = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_askingCustom};
    Square from = None, to = None;
    m_game.OnCalculateMove(from, to);
    if (m_game.EngineHalted() || m_destroying) return;
    bool ok = m_game.ApplyMove(from, to);
    SyncHidden();
    if (!ok && m_game.OnCalculationFailed) m_game.OnCalculationFailed(from, to);
}

void BoardWidget::CheckComputerToMove() {
    if (m_destroying || m_askingCustom) return;
    if (!m_game.EngineHalted() && m_customEngine && m_game.ComputerToMove()) StartThinking();
}

bool BoardWidget::PreparePass(ChessGame& snapshot) {
    // Nothing to search when the game has ended (mate, stalemate, a repetition that froze it).
    if (m_destroying || m_customEngine || !m_game.ComputerToMove() || !m_game.HasLegalMove()) return false;
    snapshot = m_game;
    snapshot.SetHooks(nullptr);
    static_cast<ChessEvents&>(snapshot) = ChessEvents{};
    return true;
}

bool BoardWidget::HandOff(Square from, Square to, const ChessGame& searched) {
    if (m_destroying || m_customEngine || m_worker->StopRequested()) return true;
    // A move found for another position is never played; the next pass searches the new one.
    if (!SameGameState(m_game, searched) || !m_game.ComputerToMove()) return true;
    bool ok;
    {
        DepthGuard guard(m_handOffDepth);
        ok = m_game.ApplyMove(from, to);
    }
    SyncHidden();
    return ok;
}

bool BoardWidget::event(QEvent* e) {
    bool result = QWidget::event(e);
    if (!m_destroying && m_customEngine) CheckComputerToMove();
    return result;
}

// ---- mouse, drag and drop -----------------------------------------------------------------

void BoardWidget::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (OnMouseDown) OnMouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
    // The held button pressed again, or no longer held: its release went elsewhere (a message
    // box took the mouse meanwhile). That press or drag is over.
    if (m_pressed && (e->button() == m_dragButton || !(e->buttons() & m_dragButton))) DropHeldDrag();
    if (m_dragging || m_pressed) return;
    Square s = SquareAt(pos.x(), pos.y());
    m_pressOnSelected = false;
    if (m_selected != None && e->button() == Qt::LeftButton) {
        // The second click of click to move: a square the selected piece may go to plays the
        // move; any other click lets go of the selection (and may pick up another piece).
        const Square from = m_selected;
        m_pressOnSelected = s == from;
        ClearSelection();
        if (s != None && s != from && !Thinking() && m_game.IsLegalMove(from, s)) {
            PlayerMove(from, s);
            return;
        }
    }
    if (s != None && m_game.Board()[s] != ' ') {
        m_dragFrom = s;
        m_pressed = true;
        m_dragButton = e->button();
        m_pressPos = pos;
    }
}

void BoardWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const int x = pos.x(), y = pos.y();
    // A release that went elsewhere (a message box took the mouse meanwhile) still ends a drag
    // or a resize.
    if (m_pressed && !(e->buttons() & m_dragButton)) DropHeldDrag();
    if (m_resizing && !(e->buttons() & Qt::LeftButton)) m_resizing = false;

    // Resizing by the bottom-right corner.
    bool inCorner = width() - ResizeCorner <= x && x <= width() && height() - ResizeCorner <= y && y <= height();
    const Qt::CursorShape shape = cursor().shape();
    if (shape != Qt::SizeFDiagCursor && shape != Qt::SizeVerCursor && shape != Qt::SizeHorCursor) {
        // The cursor the host gave the board (or none of its own) comes back after the corner.
        m_savedCursor = cursor();
        m_savedCursorSet = testAttribute(Qt::WA_SetCursor);
    }
    if (m_resizable && inCorner && !m_dragging) {
        setCursor(Qt::SizeFDiagCursor);
        if (e->buttons() & Qt::LeftButton) m_resizing = true;
    } else if (m_resizable && !m_resizing) {
        if (m_savedCursorSet) setCursor(m_savedCursor);
        else unsetCursor();
    }
    if (m_resizable && m_resizing) {
        int n = std::clamp(std::max(x, y), m_resizeMinSize, m_resizeMaxSize);
        if (n != width()) resize(n, n);
        return;
    }

    if (m_pressed && !m_dragging) {
        QPoint d = pos - m_pressPos;
        if (std::abs(d.x()) >= DragThreshold || std::abs(d.y()) >= DragThreshold) {
            // The piece lifts: its square shows empty and the piece follows the pointer.
            m_dragging = true;
            m_dragDead = false;
            m_dragPiece = m_game.Board()[m_dragFrom];
            m_hidden[m_dragFrom] = true;
            if (m_showLegalTargets) RepaintInner();
            else RepaintSquare(m_dragFrom);
            const int h = m_sizeOfSquare / 2;
            ShowFloating(m_dragPiece, pos - QPoint(h, h));
            grabKeyboard();
            // Escape must reach the board also where the platform grants no keyboard grab.
            qApp->installEventFilter(this);
        }
    }
    if (m_dragging && !m_dragDead && rect().contains(pos)) {
        const int h = m_sizeOfSquare / 2;
        MoveFloating(pos - QPoint(h, h));
    }
}

void BoardWidget::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    m_resizing = false;
    if (m_pressed && e->button() == m_dragButton) {
        m_pressed = false;
        // A click on a piece without a drag selects it for click to move.
        if (!m_dragging && m_clickToMove && e->button() == Qt::LeftButton && !m_pressOnSelected &&
            SquareAt(pos.x(), pos.y()) == m_dragFrom)
            Select(m_dragFrom);
        if (m_dragging) {
            Square s = rect().contains(pos) ? SquareAt(pos.x(), pos.y()) : Square(None);
            bool accepted =
                !m_dragDead && s != None && !Thinking() && (s == m_dragFrom || m_game.IsLegalMove(m_dragFrom, s));
            EndDrag(accepted, s, pos.x(), pos.y());
        }
    }
    if (OnMouseUp) OnMouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void BoardWidget::keyPressEvent(QKeyEvent* e) {
    if (m_selected != None && e->key() == Qt::Key_Escape) {
        ClearSelection();
        return;
    }
    if (m_dragging && e->key() == Qt::Key_Escape) {
        m_pressed = false;
        EndDrag(false, None, 0, 0);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool BoardWidget::eventFilter(QObject* watched, QEvent* e) {
    if (m_dragging && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();  // no shortcut takes the key: it arrives as a key press
            return true;
        }
        m_pressed = false;
        EndDrag(false, None, 0, 0);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void BoardWidget::hideEvent(QHideEvent* e) {
    DropHeldDrag();
    QWidget::hideEvent(e);
}

void BoardWidget::changeEvent(QEvent* e) {
    // A disabled board receives no mouse release: a held piece goes back now.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) DropHeldDrag();
    QWidget::changeEvent(e);
}

void BoardWidget::DropHeldDrag() {
    // The board is hidden or switched off under the pointer: the press or the drag ends here,
    // silently, with the piece back on its square and the keyboard free again.
    m_pressed = false;
    ClearSelection();
    if (!m_dragging) return;
    AbortDrag();
    releaseKeyboard();
    qApp->removeEventFilter(this);
    m_dragging = false;
    m_dragDead = false;
}

void BoardWidget::EndDrag(bool accepted, Square target, int x, int y) {
    const Square from = m_dragFrom;
    const bool dead = m_dragDead;
    HideFloating();
    releaseKeyboard();
    qApp->removeEventFilter(this);
    m_dragging = false;
    m_dragDead = false;
    if (accepted) {
        if (OnDragDrop) OnDragDrop(x, y);
        m_dropTo = target;
        if (target == from) {
            m_hidden[from] = false;
            RepaintSquare(from);
        } else if (!PlayerMove(from, target)) {
            // The promotion was not chosen: the pawn stays where it was.
            m_hidden[from] = false;
            RepaintSquare(from);
        }
        if (m_showLegalTargets) RepaintInner();
        return;
    }
    // Refused, cancelled or broken off: the piece is back on its square.
    if (!dead) {
        m_hidden[from] = false;
        RepaintSquare(from);
    }
    if (m_game.OnIllegalMove) m_game.OnIllegalMove(from);
}

void BoardWidget::AbortDrag() {
    // The drag stays open until the button is released (which then reports it as not accepted),
    // but the piece goes back at once and no longer follows the pointer.
    if (!m_dragging || m_dragDead) return;
    m_dragDead = true;
    HideFloating();
    m_hidden[m_dragFrom] = false;
    RepaintSquare(m_dragFrom);
}

void BoardWidget::ShowFloating(char piece, const QPoint& topLeftInBoard) {
    const QPixmap* image = PieceImage(piece);
    QWidget* host = window();
    if (!m_floating || m_floating->parentWidget() != host) {
        delete m_floating.data();
        m_floating = new QLabel(host);
        m_floating->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_floating->setAttribute(Qt::WA_NoSystemBackground);
    }
    m_floating->setPixmap(image ? *image : QPixmap());
    m_floating->resize(m_pieceSize, m_pieceSize);
    m_floatingPos = topLeftInBoard;
    m_floating->move(mapTo(host, topLeftInBoard));
    m_floating->raise();
    m_floating->show();
    RepaintUnderFloating(host, m_floating->geometry());
}

void BoardWidget::MoveFloating(const QPoint& topLeftInBoard) {
    if (!m_floating || !m_floating->isVisible()) return;
    QWidget* host = m_floating->parentWidget();
    QRect before = m_floating->geometry();
    m_floatingPos = topLeftInBoard;
    m_floating->move(mapTo(host, topLeftInBoard));
    // Shown at once: a slide does not return to the event loop between its steps.
    RepaintUnderFloating(host, QRegion(before).united(m_floating->geometry()));
}

void BoardWidget::HideFloating() {
    if (!m_floating || !m_floating->isVisible()) return;
    QWidget* host = m_floating->parentWidget();
    QRect before = m_floating->geometry();
    m_floating->hide();
    RepaintUnderFloating(host, before);
}

void BoardWidget::RepaintUnderFloating(QWidget* host, const QRegion& region) {
    if (!host->isVisible()) return;
    // The board shows through where the image was: that is no paint of its own (no OnPaint).
    const bool partial = m_partialPaint;
    m_partialPaint = true;
    host->repaint(region);
    m_partialPaint = partial;
}

void BoardWidget::Slide(Square from, Square to) {
    const char piece = m_game.Board()[from];
    const QPoint offset = mapTo(window(), QPoint(0, 0));  // board position in its window
    const QPoint a = SquareOrigin(from) + offset, b = SquareOrigin(to) + offset;
    ShowFloating(piece, SquareOrigin(from));
    const qint64 wait = 4LL * m_animationDelay;
    QElapsedTimer clock;
    clock.start();
    auto step = [&](int x, int y, int mainAxis) {
        const qint64 t0 = clock.elapsed();
        MoveFloating(QPoint(x, y) - offset);
        if (OnAnimationStep) OnAnimationStep(QPoint(x, y));
        if (wait > 0 && mainAxis % 5 == 0) {
            while (clock.elapsed() - t0 <= wait) {}
        }
    };
    auto horizontal = [&](int x1, int x2, int y) {
        const int d = x2 >= x1 ? 1 : -1;
        for (int x = x1;; x += d) {
            step(x, y, x);
            if (x == x2) break;
        }
    };
    auto vertical = [&](int y1, int y2, int x) {
        const int d = y2 >= y1 ? 1 : -1;
        for (int y = y1;; y += d) {
            step(x, y, y);
            if (y == y2) break;
        }
    };
    if (piece == 'N' || piece == 'n') {
        horizontal(a.x(), b.x(), a.y());
        vertical(a.y(), b.y(), b.x());
    } else if (a != b) {
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        if (std::abs(dy) > std::abs(dx)) {
            const double inc = double(dx) / std::abs(dy);
            const int d = dy > 0 ? 1 : -1;
            double x = a.x();
            for (int y = a.y();; y += d) {
                step(int(std::trunc(x)), y, y);
                if (y == b.y()) break;
                x += inc;
            }
        } else {
            const double inc = double(dy) / std::abs(dx);
            const int d = dx > 0 ? 1 : -1;
            double y = a.y();
            for (int x = a.x();; x += d) {
                step(x, int(std::trunc(y)), x);
                if (x == b.x()) break;
                y += inc;
            }
        }
    }
    HideFloating();
}

}  // namespace velmora
