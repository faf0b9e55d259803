// ChessGame.h - the model of one game: board state, move rules, game-state detection and history.
//
// No Qt here. The board widget (BoardWidget) owns one ChessGame, implements ChessGameHooks
// (painting, animation, halting and starting the engine) and exposes the events below;
// the engine reads its position from the model when a search starts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// A board square in 8 bits: None = 0, A8 = 1 ... H8 = 8, A7 = 9 ... H1 = 64
// (rank 8 first, files A to H within a rank). The same numbers travel between peers.
using Square = std::uint8_t;
enum : Square {
    None = 0,
    A8 = 1,
    B8,
    C8,
    D8,
    E8,
    F8,
    G8,
    H8,
    A7,
    B7,
    C7,
    D7,
    E7,
    F7,
    G7,
    H7,
    A6,
    B6,
    C6,
    D6,
    E6,
    F6,
    G6,
    H6,
    A5,
    B5,
    C5,
    D5,
    E5,
    F5,
    G5,
    H5,
    A4,
    B4,
    C4,
    D4,
    E4,
    F4,
    G4,
    H4,
    A3,
    B3,
    C3,
    D3,
    E3,
    F3,
    G3,
    H3,
    A2,
    B2,
    C2,
    D2,
    E2,
    F2,
    G2,
    H2,
    A1,
    B1,
    C1,
    D1,
    E1,
    F1,
    G1,
    H1
};

// Castling rights: bit n set for member n (the same bit order the engine uses).
enum CanStillCastle : std::uint8_t { WhiteKingSide = 0, WhiteQueenSide = 1, BlackKingSide = 2, BlackQueenSide = 3 };
using CastleSet = std::uint8_t;
constexpr CastleSet CastleBit(CanStillCastle c) { return CastleSet(1u << c); }
constexpr CastleSet AllCastling = 0x0F;

// Border sides that carry coordinates: bit n set for member n.
enum DisplayCoords : std::uint8_t { West = 0, North = 1, East = 2, South = 3 };
using CoordSet = std::uint8_t;
constexpr CoordSet CoordBit(DisplayCoords c) { return CoordSet(1u << c); }

// One history slot: the moment (move number, side to move) and the half-move played from it.
struct MoveInfo {
    std::string PositionText;  // 64 characters when set
    CastleSet Castling = 0;
    Square FromSq = None;
    Square ToSq = None;
    Square EnPassant = None;
};

// The initial position string: rank 8 first, files A to H.
extern const char* const InitialPosition;

// Square and piece helpers shared by the model, the widget and the engine.
int FileOf(Square sq);                // 1 = file a ... 8 = file h
int RankOf(Square sq);                // 1 ... 8
Square SquareOf(int file, int rank);  // None when off the board
int PieceColor(char c);               // 1 white ("B".."R"), 0 black ("b".."r"), -1 no piece
std::string SquareName(Square sq);    // "E2"; empty for None

// What the owner of a model (the board widget) does at the points where the rules call it.
// Every member has a do-nothing default, so the model also works without a window.
class ChessGameHooks {
public:
    virtual ~ChessGameHooks() = default;
    // Halt the built-in engine and wait until it is parked (StopThinking's wait).
    virtual void HaltEngine() {}
    // Restart the engine, or ask the custom engine for a move.
    virtual void StartThinking() {}
    // Full synchronous paint.
    virtual void Repaint() {}
    // Background of one square with the grid lines that cross it (no piece).
    virtual void DrawSquare(Square) {}
    // One piece image on a square.
    virtual void DrawPiece(Square, char) {}
    // The seven inner vertical and horizontal grid lines.
    virtual void DrawGridLines() {}
    // Repaint the squares that differ from an earlier position string.
    virtual void RedrawChanged(const std::string& /*oldPosition*/) {}
    // Slide the piece standing on from to to (the widget decides whether to animate).
    virtual void AnimateMove(Square /*from*/, Square /*to*/) {}
};

// The board's published events. An event whose handler is empty is skipped.
struct ChessEvents {
    std::function<void(Square oldSq, Square newSq)> OnLegalMove;
    std::function<void(Square oldSq, Square newSq)> OnCheck;
    std::function<void(Square oldSq, Square newSq)> OnMate;
    std::function<void(Square oldSq, Square newSq)> OnStaleMate;
    std::function<void(Square oldSq, Square newSq)> OnCastle;
    std::function<void(Square oldSq, Square newSq)> OnCalculationFailed;
    std::function<void()> OnPaint;
    std::function<void()> OnDraw;
    std::function<void()> OnNoMatingMaterial;
    std::function<void()> OnThreefoldPosition;
    std::function<void(Square& oldSq, Square& newSq)> OnCalculateMove;
    std::function<void(Square oldSq, Square newSq, char capturedPiece)> OnCapture;
    std::function<void(Square square)> OnIllegalMove;
    std::function<void(Square oldSq, Square newSq, char& newPiece)> OnPromotion;
};

class ChessGame : public ChessEvents {
public:
    ChessGame();

    void SetHooks(ChessGameHooks* hooks) { m_hooks = hooks; }

    // --- position and state -------------------------------------------------------------
    // Board()[0] is a filler, [1..64] the squares, [65] NUL: the engine reads it in place.
    const std::array<char, 66>& Board() const { return m_board; }
    std::string Position() const;                // squares 1.. up to the terminator
    void SetPosition(const std::string& value);  // "init"/"newgame" in any case give the initial layout
    bool WhiteToMove() const { return m_whiteToMove; }
    void SetWhiteToMove(bool value);
    Square EnPassant() const { return m_enPassant; }
    void SetEnPassant(Square value);  // accepted only for ranks 6 and 3
    CastleSet CastlingAllowed() const { return m_castling; }
    void SetCastlingAllowed(CastleSet value);
    int CurrentMove() const { return m_currentMove; }
    char PromotionPiece() const { return m_promotionPiece; }
    void SetPromotionPiece(char value) { m_promotionPiece = value; }
    int SearchDepth() const { return m_searchDepth; }
    void SetSearchDepth(int value);  // clamped to 1..8
    bool ComputerPlaysWhite() const { return m_computerPlaysWhite; }
    bool ComputerPlaysBlack() const { return m_computerPlaysBlack; }
    void SetComputerPlaysWhite(bool value);  // StopThinking, store, StartThinking
    void SetComputerPlaysBlack(bool value);
    bool ComputerToMove() const;  // the computer plays the side to move
    bool GameOver() const { return m_gameOver; }
    // A move is being applied: the handlers of its events (which may wait, or start the next
    // game) have not all returned yet.
    bool MoveInProgress() const { return m_moveDepth > 0; }
    bool EngineHalted() const { return m_engineHalted; }
    void SetEngineHalted(bool value) { m_engineHalted = value; }
    // The rules an online peer plays by: a position repeats when its placement alone was seen
    // twice before, whoever was to move, and en passant is judged with the taken pawn still on
    // the board. Both boards of an online game must agree, so an online game switches this on;
    // every other game judges repetition by the full position and en passant after the capture.
    bool PeerRules() const { return m_peerRules; }
    void SetPeerRules(bool value) { m_peerRules = value; }

    // --- lifecycle ------------------------------------------------------------------------
    void StopThinking();   // halts the search and remembers that it was halted
    void StartThinking();  // hands over to the owner
    void ResetGame();
    void NewGame();  // ResetGame, then repaint
    // A number that changes whenever a new game begins on the model (each reset): what was noted
    // about a game (its tags, the numbering of a record it came from) belongs to one number.
    unsigned GameSerial() const { return m_gameSerial; }
    void PromotePawn(Square sq);

    // --- rules ------------------------------------------------------------------------------
    bool MakeMove(Square from, Square to);  // stops the search, applies the move, lets the computer answer
    bool ApplyMove(Square from, Square to);
    bool IsLegalMove(Square from, Square to) const;
    bool HasLegalMove() const;
    bool IsRepetition() const;
    bool WhiteInCheckAfter(Square from, Square to) const;
    bool BlackInCheckAfter(Square from, Square to) const;

    // --- history ----------------------------------------------------------------------------
    int LastMove() const { return m_lastMove; }
    bool LastWhite() const { return m_lastWhite; }
    const MoveInfo& HistorySlot(int moveNo, bool whiteToMove) const;  // an empty slot when never written
    bool GotoMove(int moveNo, bool whiteToMove);
    bool StepBack();
    bool StepForward();
    void GetMoveList(std::vector<std::string>& lines) const;  // appends; does not clear

private:
    ChessGameHooks* m_hooks = nullptr;
    std::array<char, 66> m_board{};
    bool m_whiteToMove = true;
    Square m_enPassant = None;
    CastleSet m_castling = AllCastling;
    int m_currentMove = 1;
    char m_promotionPiece = 'q';
    int m_searchDepth = 1;
    bool m_computerPlaysWhite = false;
    bool m_computerPlaysBlack = false;
    bool m_gameOver = false;
    int m_moveDepth = 0;  // ApplyMove calls still running
    bool m_engineHalted = false;
    bool m_peerRules = false;
    unsigned m_gameSerial = 0;
    int m_lastMove = 1;
    bool m_lastWhite = true;
    std::vector<std::array<MoveInfo, 2>> m_history;  // row m - 1 for move m; grows as needed
    // First moment of the current game: (1, white) after a reset, later when the side to move or
    // the position is set up before the first move. Navigation, the move list and the repetition
    // count never reach before it.
    int m_startMove = 1;
    bool m_startWhite = true;

    MoveInfo& RecordCurrentMoment();
    bool NoMovePlayed() const;
    void RecordStartIfUnplayed();
    bool IsChessMove(Square from, Square to) const;  // legality without the repetition freeze
    bool HasChessMove() const;
    bool PieceRuleAccepts(Square from, Square to) const;
    bool CanCastle(Square from, Square to) const;
    bool KingAttackedAfter(Square from, Square to, bool whiteKing) const;

    // The steps of ApplyMove, in the order it takes them.
    void MovePiece(Square from, Square to);
    void PromoteIfLastRank(Square from, Square to);
    void TakeEnPassantPawn(Square from, Square to);
    void UpdateEnPassantSquare(Square from, Square to);
    void MoveRookIfCastling(Square from, Square to);
    void DropCastlingRights(Square s);
    bool ReportCheckOrBlockedSide(Square from, Square to);
    bool NoMatingMaterial() const;
};

}  // namespace velmora
