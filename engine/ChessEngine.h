// ChessEngine.h - the built-in engine: its own board, move generation, evaluation and search.
//
// No Qt here. The engine keeps a board of its own (squares 0..63, 0 = a8, 63 = h1), loads the
// model's position at the start of every search and searches it with iterative-deepening
// alpha-beta. Results are fully deterministic: the same position searched by a fresh engine
// visits the same nodes, so the node count is a signature of the search.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class ChessGame;

// A position in the engine's terms, as read from the model or from a FEN string.
struct EnginePosition {
    std::string Board = std::string(64, ' ');  // 64 characters, a8 first, " PNBRQK pnbrqk"
    bool WhiteToMove = true;
    int Castle = 0;  // bit 1 white king side, 2 white queen side, 4 black king side, 8 black queen side
    int Ep = -1;     // engine square a pawn has just passed over, -1 when none
};

// Reads a FEN string (the first four fields are required, counters are optional and ignored).
// Refuses anything malformed or impossible (bad characters, wrong counts, pawns on the first or
// last rank, not exactly one king per side, more pieces than a side can have, an en-passant
// square on the wrong rank); castling rights whose king or rook is not on its home square are
// dropped, and so is an en-passant square no pawn can have just passed over (the pawn of the
// side that moved must stand in front of it, the square and the one behind it empty). error gets
// the reason of a refusal, note what was dropped (empty when nothing).
bool ParseFen(std::string_view fen, EnginePosition& out, std::string* error = nullptr, std::string* note = nullptr);
// The FEN of a position (move counters "0 1").
std::string ToFen(const EnginePosition& pos);
// The name of an engine square ("e2"); "-" outside the board.
std::string SquareText(int sq);

class ChessEngine {
public:
    struct Move {
        std::uint8_t From = 0, To = 0, Promote = 0, Bits = 0;
        bool operator==(const Move&) const = default;
    };
    struct Entry {
        Move M;
        std::int32_t Score = 0;
    };
    // Move bits.
    enum : std::uint8_t {
        Capture = 1,
        Castling = 2,
        EnPassantCapture = 4,
        DoubleStep = 8,
        PawnMove = 16,
        Promotion = 32
    };
    // Colours and piece codes.
    enum : std::uint8_t { Light = 0, Dark = 1, Empty = 6 };
    enum : std::uint8_t { Pawn = 0, Knight = 1, Bishop = 2, Rook = 3, Queen = 4, King = 5 };

    static constexpr int MaxPly = 64;      // plies of one line
    static constexpr int MaxMoves = 4096;  // move-list entries of one line
    static constexpr int MateScore = 10000;

    // What an iteration of the search reports when it ends.
    struct Iteration {
        int Depth = 0;
        int Score = 0;
        std::uint64_t Nodes = 0;
        bool Completed = true;  // false when the stop request or the node limit cut it short
        std::vector<Move> Pv;   // the principal variation from the root
    };
    using IterationCallback = std::function<void(const Iteration&)>;

    ChessEngine();  // builds the constant tables; PV table all zero

    // LoadPosition from the model, PrepareEval, clear history scores, iterative deepening to
    // game.SearchDepth() (read once). Stops at once when stopRequested becomes true.
    void Think(const ChessGame& game, const std::atomic<bool>& stopRequested);
    // The same search of the position loaded last, to an explicit depth, reporting each iteration.
    void Think(int depth, const std::atomic<bool>& stopRequested, const IterationCallback& onIteration = {});

    Move BestMove() const { return m_pv[0][0]; }     // PV[0][0]
    std::uint64_t Nodes() const { return m_nodes; }  // nodes of the last Think
    // How often a line reached the end of the per-ply arrays or of the move list and was cut
    // short with the static evaluation (during the last Think).
    std::uint64_t GuardHits() const { return m_guardHits; }
    // Forget everything earlier searches left (the principal-variation table).
    void ClearPv();
    // Limits of the following searches besides the depth and the stop request: a search ends as
    // a stopped one once it has visited more than nodes nodes (0: no limit), and only the given
    // moves are searched at the root (empty: all). Both stay until changed.
    void SetNodeLimit(std::uint64_t nodes);
    void SetRootMoves(std::vector<Move> moves);
    // Shortens the longest line (plies) and the move-list room of a line, to see the cut-off at
    // work on ordinary positions. Values are capped at MaxPly and MaxMoves, the defaults.
    void SetLineLimits(int plies, int moves);

    // --- board ------------------------------------------------------------------------------
    void LoadPosition(const ChessGame& game);
    void LoadPosition(const EnginePosition& pos);
    EnginePosition Position() const;
    int Side() const { return m_side; }
    int Ply() const { return m_ply; }
    int ColorAt(int sq) const { return m_color[sq]; }
    int PieceAt(int sq) const { return m_piece[sq]; }

    // Pseudo-legal moves of the side to move into the current ply's list (with ordering scores).
    void Generate();
    void GenerateCaptures();
    // The current ply's list as the generators left it.
    std::vector<Entry> MoveList() const;
    // Plays a move; false (board unchanged) when it leaves the mover's king attacked or is a
    // castling through or out of check.
    bool DoMove(Move m);
    void UndoMove();
    bool Attacked(int sq, int side) const;
    bool InCheck(int side) const;
    // The moves of the side to move that DoMove accepts, in generation order.
    std::vector<Move> LegalMoves();
    // Leaves of the tree of accepted moves, depth plies deep; counting ends early when stop is set.
    std::uint64_t Perft(int depth, const std::atomic<bool>* stop = nullptr);

    // --- evaluation -------------------------------------------------------------------------
    void PrepareEval();
    int Evaluate() const;

private:
    struct Undo {
        std::int32_t Material[2] = {0, 0};
        Move M;
        std::uint8_t Captured = Empty;
        std::uint8_t Castle = 0;
        std::int8_t Ep = -1;
    };

    int Search(int alpha, int beta, int depth);
    int Quiesce(int alpha, int beta);
    void SortPV();
    void PickMove(int i);
    void UpdatePv(Move m);
    int GuardEval();
    bool Halted() const;
    void KeepRootMoves();

    template <bool CapturesOnly>
    void GenerateMoves();
    void AddMove(int from, int to, int bits);
    void AddPieceMove(int from, int to, bool capture);
    void AddPromotions(int from, int to, int bits);

    template <bool Eval>
    void Place(int sq, int color, int piece);
    template <bool Eval>
    void Remove(int sq);
    template <bool Eval>
    void MovePiece(int from, int to);
    void Clear();
    void RecountEval();

    // Board state, and the position loaded last (every search starts from it).
    EnginePosition m_root;
    std::uint8_t m_color[64];
    std::uint8_t m_piece[64];
    std::uint64_t m_byColor[2] = {0, 0};
    std::uint64_t m_byPiece[2][6] = {};
    std::uint64_t m_occupied = 0;
    int m_side = Light;
    int m_xside = Dark;
    int m_castle = 0;
    int m_ep = -1;
    int m_ply = 0;

    // The piece-square table of the search, and the sums over the pieces of each colour, kept up
    // to date by every change of the board.
    std::int32_t m_pieceSquare[2][6][64] = {};
    std::int32_t m_material[2] = {0, 0};
    // The pawn-structure and rook-file terms depend only on where the pawns and rooks stand;
    // they are remembered by that placement for the rest of the search (all zero: no pawns or
    // rooks, which scores zero).
    struct StructureEntry {
        std::uint64_t Pawns[2] = {0, 0};
        std::uint64_t Rooks[2] = {0, 0};
        std::int32_t Score = 0;  // white's terms minus black's
    };
    static constexpr int StructureEntries = 8192;
    mutable std::vector<StructureEntry> m_structure;
    int Structure(int color) const;

    // Move list and per-ply bookkeeping.
    Entry m_list[MaxMoves];
    int m_firstMove[MaxPly + 1] = {};
    int m_listEnd[MaxPly] = {};
    bool m_listFull = false;
    int m_plyLimit = MaxPly;
    int m_moveLimit = MaxMoves;
    Undo m_undo[MaxPly];
    std::int32_t m_history[64][64] = {};

    // Search.
    Move m_pv[MaxPly][MaxPly] = {};
    int m_pvLength[MaxPly] = {};
    bool m_followPv = false;
    const std::atomic<bool>* m_stop = nullptr;
    std::uint64_t m_nodeLimit = ~std::uint64_t(0);
    std::vector<Move> m_rootMoves;
    std::uint64_t m_nodes = 0;
    std::uint64_t m_guardHits = 0;
};

// The fixed positions of the benchmark (FEN): openings, middlegames, endgames.
const std::vector<std::string>& BenchPositions();
// Searches every benchmark position with a fresh engine to the given depth, printing each
// position's nodes and time and then the totals and nodes per second. Returns the total nodes.
std::uint64_t RunBench(int depth, std::ostream& out);

// A move in coordinate notation: "e2e4", "e7e8q"; "0000" for the all-zero move.
std::string MoveText(const ChessEngine::Move& m);

}  // namespace velmora
