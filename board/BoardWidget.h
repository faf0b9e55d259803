// BoardWidget.h - the chess board widget: properties, events, painting, drag and drop, animation, engine thread.
//
// The widget owns one ChessGame (the rules, the position and the history) and one engine worker
// thread. It forwards the game's properties under the same names, paints the board from the
// game's state, lets the player move by dragging pieces with the mouse, slides the pieces of
// moves that do not come from a drag, and hands the engine's moves to the game on the UI thread.
//
// Events: the game's events (OnLegalMove, OnCapture, OnPromotion, OnCastle, OnCheck, OnMate,
// OnStaleMate, OnNoMatingMaterial, OnThreefoldPosition, OnDraw, OnPaint, OnCalculateMove,
// OnCalculationFailed, OnIllegalMove) are the std::function members of Events(); assign
// lambdas there, e.g. board->Events().OnLegalMove = [](Square from, Square to) { ... };
// The widget raises OnPaint (at the start of a paint), OnIllegalMove (a drag that was not
// accepted), OnCalculateMove and OnCalculationFailed (custom engine) itself. The mouse events
// OnDragDrop, OnMouseDown and OnMouseUp are members of the widget.
//
// Everything here runs on the UI thread.
#pragma once

#include "ChessGame.h"
#include "EngineWorker.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;

namespace velmora {

class BoardWidget : public QWidget {
    Q_OBJECT
public:
    explicit BoardWidget(QWidget* parent = nullptr);
    // Stops a running search, joins the engine thread, frees the pictures.
    ~BoardWidget() override;

    // ---- the game ---------------------------------------------------------------------------
    // The model behind the board (history slots, legality helpers). Change the game through the
    // board's own operations below, so that painting and the engine follow.
    ChessGame& Game() { return m_game; }
    const ChessGame& Game() const { return m_game; }
    // The published events of the board; assign handlers here.
    ChessEvents& Events() { return m_game; }

    // Mouse events with the board's own coordinates (raised before the board's own handling).
    std::function<void(int x, int y)> OnDragDrop;  // an accepted drop, before the move is played
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseDown;
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseUp;

    // ---- game properties (forwarded to the model) --------------------------------------------
    std::string Position() const { return m_game.Position(); }
    void SetPosition(const std::string& value);  // "init"/"newgame" give the initial layout; repaints
    bool WhiteToMove() const { return m_game.WhiteToMove(); }
    void SetWhiteToMove(bool value);  // halts the engine; no repaint
    Square EnPassant() const { return m_game.EnPassant(); }
    void SetEnPassant(Square value);  // only squares of ranks 6 and 3
    CastleSet CastlingAllowed() const { return m_game.CastlingAllowed(); }
    void SetCastlingAllowed(CastleSet value);
    int CurrentMove() const { return m_game.CurrentMove(); }
    void SetCurrentMove(int) {}  // read only: writing does nothing
    char PromotionPiece() const { return m_game.PromotionPiece(); }
    void SetPromotionPiece(char value);
    int SearchDepth() const { return m_game.SearchDepth(); }
    void SetSearchDepth(int value);  // clamped to 1..8
    bool ComputerPlaysWhite() const { return m_game.ComputerPlaysWhite(); }
    void SetComputerPlaysWhite(bool value);  // StopThinking, store, StartThinking
    bool ComputerPlaysBlack() const { return m_game.ComputerPlaysBlack(); }
    void SetComputerPlaysBlack(bool value);
    bool GameOver() const { return m_game.GameOver(); }
    bool EngineHalted() const { return m_game.EngineHalted(); }
    int LastMove() const { return m_game.LastMove(); }
    bool LastWhite() const { return m_game.LastWhite(); }

    // ---- operations ---------------------------------------------------------------------------
    bool MakeMove(Square from, Square to);   // stops the search, applies the move, lets the computer answer
    bool ApplyMove(Square from, Square to);  // plays a legal move and raises the events
    bool IsLegalMove(Square from, Square to) const { return m_game.IsLegalMove(from, to); }
    void NewGame();        // ResetGame, then repaint (does not start the engine)
    void ResetGame();      // the start of a game, without painting
    void StopThinking();   // halts the engine and waits until it is parked
    void StartThinking();  // restarts the engine, or asks the custom engine
    bool GotoMove(int moveNo, bool whiteToMove);
    bool StepBack();
    bool StepForward();
    void GetMoveList(QStringList& lines) const;    // appends one line per half-move; does not clear
    bool Thinking() const;                         // the engine is searching
    void SetThinking(bool) {}                      // read only
    QString Version() const { return QString(); }  // always empty
    void SetVersion(const QString&) {}             // read only

    // ---- looks ---------------------------------------------------------------------------------
    // Size of one square; sets the board to 8 squares plus two borders, in width and height.
    int SizeOfSquare() const { return m_sizeOfSquare; }
    void SetSizeOfSquare(int value);
    // Width of the border on each side; sets the board's size like SetSizeOfSquare.
    int SizeOfBorder() const { return m_sizeOfBorder; }
    void SetSizeOfBorder(int value);
    int BoardLeft() const { return m_sizeOfBorder; }
    int BoardTop() const { return m_sizeOfBorder; }
    int PieceSize() const { return m_pieceSize; }  // edge of one piece image

    bool BoardLines() const { return m_boardLines; }
    void SetBoardLines(bool value);
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor& value);
    // Pictures are copied; a null image means "no picture" (the colour is used).
    QImage BorderBitmap() const { return m_borderBitmap; }
    void SetBorderBitmap(const QImage& value);
    QColor SquareColorLight() const { return m_squareColorLight; }
    void SetSquareColorLight(const QColor& value);
    QColor SquareColorDark() const { return m_squareColorDark; }
    void SetSquareColorDark(const QColor& value);
    QImage SquareLight() const { return m_squareLight; }
    void SetSquareLight(const QImage& value);
    QImage SquareDark() const { return m_squareDark; }
    void SetSquareDark(const QImage& value);
    // A piece set: 6 x 4 cells (white pieces, their masks, black pieces, their masks; pawn,
    // knight, bishop, rook, queen, king). Accepted only when non-empty and width x 2 = height x 3;
    // anything else is ignored. SetCustomPieceSet(nullptr) drops the custom set (built-in set again).
    QImage CustomPieceSet() const { return m_customPieceSet; }
    void SetCustomPieceSet(const QImage& value);
    void SetCustomPieceSet(std::nullptr_t);
    static bool IsPieceSet(const QImage& image);
    // The picture the board draws for a piece letter ("PNBRQK" white, "pnbrqk" black); null otherwise.
    QPixmap PiecePicture(char piece) const;
    QPen LineStyle() const { return m_lineStyle; }
    void SetLineStyle(const QPen& value);
    QFont CoordFont() const { return m_coordFont; }
    void SetCoordFont(const QFont& value);
    QColor CoordColor() const { return m_coordColor; }  // the font's colour
    void SetCoordColor(const QColor& value);
    CoordSet DisplayCoords() const { return m_displayCoords; }  // CoordBit(West) | CoordBit(North) ...
    void SetDisplayCoords(CoordSet value);
    bool WhiteOnTop() const { return m_whiteOnTop; }
    void SetWhiteOnTop(bool value);

    bool AnimateMoves() const { return m_animateMoves; }
    void SetAnimateMoves(bool value) { m_animateMoves = value; }
    int AnimationDelay() const { return m_animationDelay; }
    void SetAnimationDelay(int value) { m_animationDelay = value; }
    bool Resizable() const { return m_resizable; }
    void SetResizable(bool value) { m_resizable = value; }
    int ResizeMinSize() const { return m_resizeMinSize; }
    void SetResizeMinSize(int value);  // at most ResizeMaxSize
    int ResizeMaxSize() const { return m_resizeMaxSize; }
    void SetResizeMaxSize(int value);  // at least ResizeMinSize

    // The host supplies the computer's moves through OnCalculateMove instead of the built-in engine.
    bool CustomEngine() const { return m_customEngine; }
    void SetCustomEngine(bool value);
    EnginePriority ThinkingPriority() const { return m_thinkingPriority; }
    void SetThinkingPriority(EnginePriority value);

    // ---- aids for the player ---------------------------------------------------------------------
    // The squares of the move that led to the shown moment, tinted and outlined in MarkColor.
    bool ShowLastMove() const { return m_showLastMove; }
    void SetShowLastMove(bool value);
    // Dots on the empty squares the held piece may go to and rings on its captures, as the
    // model's legality test gives them.
    bool ShowLegalTargets() const { return m_showLegalTargets; }
    void SetShowLegalTargets(bool value);
    // A click on a piece selects it and a click on a square it may go to plays the move;
    // dragging works as well.
    bool ClickToMove() const { return m_clickToMove; }
    void SetClickToMove(bool value);
    // The board seen from the other side. Only the view turns: WhiteOnTop (where each side sits)
    // stays as it is.
    bool Flipped() const { return m_flipped; }
    void SetFlipped(bool value);
    QColor MarkColor() const { return m_markColor; }
    void SetMarkColor(const QColor& value);
    // The selected piece of click to move; None when nothing is selected.
    Square Selected() const { return m_selected; }
    void ClearSelection();
    // The from and to squares the board marks as the last move (None, None when there is none).
    std::pair<Square, Square> LastMoveSquares() const { return m_lastMoveSquares; }
    // The squares the held piece (lifted or selected) may go to; empty when no piece is held.
    std::vector<Square> LegalTargets() const;
    // Asked before the player's move brings a pawn to its last rank: the piece it becomes
    // ('Q', 'R', 'B' or 'N'), or '\0' to take the move back. Without a handler the pawn
    // becomes the board's PromotionPiece.
    std::function<char(Square from, Square to)> OnChoosePromotion;
    // Reads the marks again after the game was changed through Game() directly, and repaints.
    void RefreshMarks();

    // ---- geometry ------------------------------------------------------------------------------
    Square SquareAt(int x, int y) const;   // None outside the squares
    QPoint SquareOrigin(Square sq) const;  // top-left pixel of the square's cell
    static bool IsLightSquare(Square sq);
    QRect SquareRect(Square sq) const;

    // ---- input state ---------------------------------------------------------------------------
    Square DragFrom() const { return m_dragFrom; }
    Square DropTo() const { return m_dropTo; }
    bool Dragging() const { return m_dragging; }
    bool Painted() const { return m_painted; }

    // Diagnostics: called with each position (in the top-level window's coordinates) that a
    // sliding piece passes through. Empty by default.
    std::function<void(const QPoint&)> OnAnimationStep;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    class Hooks;
    friend class Hooks;

    // painting
    void BuildPieceImages();
    void NormalizeSize();
    void RepaintSquare(Square sq);
    void RepaintAll();
    QRect PieceRect(Square sq) const;
    void PaintBorder(QPainter& p, const QRect& clip);
    void PaintSquares(QPainter& p, const QRect& clip);
    void PaintGridLines(QPainter& p);
    void PaintPieces(QPainter& p, const QRect& clip);
    const QPixmap* PieceImage(char piece) const;
    void SyncHidden();
    void PaintMarks(QPainter& p, const QRect& clip);
    void UpdateLastMoveSquares();
    void RepaintInner();
    bool ViewWhiteOnTop() const { return m_whiteOnTop != m_flipped; }
    Square HeldSquare() const;
    void Select(Square sq);
    bool PlayerMove(Square from, Square to);

    // engine
    void HaltEngine();
    bool PreparePass(ChessGame& snapshot);
    bool HandOff(Square from, Square to, const ChessGame& snapshot);
    void CheckComputerToMove();
    void AskCustomEngine();

    // drag and drop, animation
    void ShowFloating(char piece, const QPoint& topLeftInBoard);
    void MoveFloating(const QPoint& topLeftInBoard);
    void HideFloating();
    void RepaintUnderFloating(QWidget* host, const QRegion& region);
    void EndDrag(bool accepted, Square target, int x, int y);
    void AbortDrag();
    void DropHeldDrag();
    void Slide(Square from, Square to);

    ChessGame m_game;
    std::unique_ptr<Hooks> m_hooks;

    // looks
    int m_sizeOfSquare = 40;
    int m_sizeOfBorder = 24;
    int m_pieceSize = 40;
    bool m_boardLines = false;
    QColor m_borderColor;
    QImage m_borderBitmap;
    QColor m_squareColorLight;
    QColor m_squareColorDark;
    QImage m_squareLight;
    QImage m_squareDark;
    QImage m_customPieceSet;
    QImage m_defaultPieceSet;
    QPixmap m_borderPix, m_squareLightPix, m_squareDarkPix;  // the pictures, ready to tile
    QPen m_lineStyle;
    QFont m_coordFont;
    QColor m_coordColor;
    CoordSet m_displayCoords = 0;
    bool m_whiteOnTop = false;
    std::array<std::array<QPixmap, 6>, 2> m_pieceImages;  // [white, black][P N B R Q K]
    std::array<bool, 65> m_hidden{};                      // squares shown without their piece (lifted or redrawn empty)
    bool m_painted = false;
    bool m_partialPaint = false;
    bool m_normalizing = false;

    // behaviour
    bool m_animateMoves = true;
    int m_animationDelay = 0;
    bool m_resizable = false;
    bool m_resizing = false;
    QCursor m_savedCursor;          // restored when the pointer leaves the resize corner
    bool m_savedCursorSet = false;  // the board had a cursor of its own then
    int m_resizeMinSize = 100;
    int m_resizeMaxSize = 1000;
    bool m_customEngine = false;
    EnginePriority m_thinkingPriority = EnginePriority::Normal;
    QTimer m_timer;

    // aids
    bool m_showLastMove = false;
    bool m_showLegalTargets = false;
    bool m_clickToMove = false;
    bool m_flipped = false;
    QColor m_markColor{0xD6, 0xAE, 0x68};
    Square m_selected = None;
    bool m_pressOnSelected = false;  // the press began on the selected piece: its click lets go
    std::pair<Square, Square> m_lastMoveSquares{None, None};

    // drag and drop
    Square m_dragFrom = None;
    Square m_dropTo = None;
    bool m_pressed = false;   // a button went down on a piece: a drag may begin
    bool m_dragging = false;  // the piece is lifted
    bool m_dragDead = false;  // the drag was broken off by a move; its release only reports it
    char m_dragPiece = ' ';
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPoint m_pressPos;
    QPointer<QLabel> m_floating;
    QPoint m_floatingPos;  // top-left of the floating image, in the board's coordinates

    // engine
    std::unique_ptr<UiCallGate> m_gate;
    std::unique_ptr<EngineWorker> m_worker;
    QObject* m_invoker = nullptr;  // receives the worker's wake-ups on the UI thread
    int m_handOffDepth = 0;        // > 0 while the worker's move is being applied
    bool m_askingCustom = false;
    bool m_destroying = false;
};

}  // namespace velmora
