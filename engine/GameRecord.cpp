// GameRecord.cpp - a game's moves read back from a model's history, and scratch models that hold one moment.
#include "GameRecord.h"

#include <cctype>

namespace velmora {

namespace {

// After white's half-move black moves under the same number; after black's the number goes up by
// one.
Moment Next(Moment m) { return m.WhiteToMove ? Moment{m.MoveNo, false} : Moment{m.MoveNo + 1, true}; }

bool Before(Moment a, Moment b) {
    // White comes before black under the same move number; equal moments are not before each
    // other.
    return a.MoveNo < b.MoveNo || (a.MoveNo == b.MoveNo && a.WhiteToMove && !b.WhiteToMove);
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A copy of a model that nobody listens to, so stepping it halts no engine and paints nothing.
ChessGame SilentCopy(const ChessGame& game) {
    ChessGame copy = game;
    // Hooks are removed and the ChessEvents base is overwritten with defaults, so no listener of
    // the original is called.
    copy.SetHooks(nullptr);
    static_cast<ChessEvents&>(copy) = ChessEvents{};
    return copy;
}

}  // namespace

Moment FirstMoment(const ChessGame& game) {
    ChessGame copy = SilentCopy(game);
    // Stepping back on the copy until StepBack fails reaches the first moment and leaves the given
    // model where it stands.
    while (copy.StepBack()) {}
    return {copy.CurrentMove(), copy.WhiteToMove()};
}

GameRecord RecordOf(const ChessGame& game) {
    GameRecord record;
    record.First = FirstMoment(game);
    // The first moment's slot holds the position, castling rights and en-passant square the game
    // starts from.
    record.FirstState = game.HistorySlot(record.First.MoveNo, record.First.WhiteToMove);
    const Moment end{game.LastMove(), game.LastWhite()};
    // The end moment is the side to move after the last half-move, so the loop takes every slot
    // before it, one half-move per slot.
    for (Moment m = record.First; Before(m, end); m = Next(m)) {
        const MoveInfo& slot = game.HistorySlot(m.MoveNo, m.WhiteToMove);
        const Moment n = Next(m);
        const MoveInfo& after = game.HistorySlot(n.MoveNo, n.WhiteToMove);
        PlayedMove move{slot.FromSq, slot.ToSq, '\0'};
        const std::size_t from = std::size_t(slot.FromSq) - 1, to = std::size_t(slot.ToSq) - 1;
        // The promoted piece is read from the next slot's target square, upper-cased; a black pawn
        // reaching rank 1 and showing 'n' there is recorded as 'N'.
        const bool pawn = from < slot.PositionText.size() && Upper(slot.PositionText[from]) == 'P';
        const int rank = RankOf(slot.ToSq);
        if (pawn && (rank == 8 || rank == 1) && to < after.PositionText.size())
            move.Promotion = Upper(after.PositionText[to]);
        record.Moves.push_back(move);
    }
    return record;
}

ChessGame ScratchGame(const std::string& position, bool whiteToMove, CastleSet castling, Square enPassant) {
    ChessGame scratch;
    scratch.SetWhiteToMove(whiteToMove);
    scratch.SetPosition(position);
    scratch.SetCastlingAllowed(castling);
    if (enPassant != None) scratch.SetEnPassant(enPassant);
    return scratch;
}

ChessGame ScratchGame(const ChessGame& game) {
    return ScratchGame(game.Position(), game.WhiteToMove(), game.CastlingAllowed(), game.EnPassant());
}

bool PlayMove(ChessGame& game, const PlayedMove& move) {
    const char kept = game.PromotionPiece();
    // The model takes its promotion piece in lower case. The kept piece is restored even when the
    // move is refused.
    if (move.Promotion != '\0') game.SetPromotionPiece(Lower(move.Promotion));
    const bool played = game.ApplyMove(move.From, move.To);
    game.SetPromotionPiece(kept);
    return played;
}

bool IsPromotionMove(const ChessGame& game, Square from, Square to) {
    // from is range-checked before Board() is indexed by it, and Board() is indexed by square from
    // 1.
    if (from < 1 || from > 64 || !game.IsLegalMove(from, to)) return false;
    const char piece = game.Board()[from];
    return (piece == 'P' && RankOf(to) == 8) || (piece == 'p' && RankOf(to) == 1);
}

bool SideToMoveInCheck(const ChessGame& game) {
    // With from = to the model tests the position unchanged.
    return game.WhiteToMove() ? game.WhiteInCheckAfter(A8, A8) : game.BlackInCheckAfter(A8, A8);
}

bool SideToMoveMated(const ChessGame& game) {
    if (!SideToMoveInCheck(game)) return false;
    return !ScratchGame(game).HasLegalMove();
}

}  // namespace velmora
