// MoveRulesTest.cpp - legality, applying a move, the order of events and hooks, and the properties of the model.
#include "RulesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace velmora;
using namespace velmora::test;

namespace {

using Lines = std::vector<std::string>;

// Castling rights are bit sets: each single right is one bit from CastleBit, and rows combine them
// with |. For example, WQ | BK | BQ is every right but the white king-side one.
const CastleSet AllRights = AllCastling;
const CastleSet WK = CastleBit(WhiteKingSide);
const CastleSet WQ = CastleBit(WhiteQueenSide);
const CastleSet BK = CastleBit(BlackKingSide);
const CastleSet BQ = CastleBit(BlackQueenSide);

// One row of the legality table. The diagram holds only the piece placement; the side to move, the
// castling rights and the en-passant square come from the fields after it.
struct LegalityCase {
    const char* name;
    const char* diagram;
    bool white;
    CastleSet castling;
    Square enPassant;
    const char* move;
    bool legal;
    // Defaults to false, so only the rows marked "peer" switch to the en-passant reading in which
    // the captured pawn is treated as still standing.
    bool peerRules = false;
};

// Gives gtest the row's name to print in failure messages, in place of a dump of the struct's
// bytes.
void PrintTo(const LegalityCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const LegalityCase legalityCases[] = {
    {"castle king side", "r3k2r/8/8/8/8/8/8/R3K2R", true, AllRights, None, "e1g1", true},
    {"castle queen side", "r3k2r/8/8/8/8/8/8/R3K2R", true, AllRights, None, "e1c1", true},
    {"through attacked f1", "r3kr2/8/8/8/8/8/8/R3K2R", true, AllRights, None, "e1g1", false},
    {"queen side unaffected by f1", "r3kr2/8/8/8/8/8/8/R3K2R", true, AllRights, None, "e1c1", true},
    {"onto attacked g1", "r3k1r1/8/8/8/8/8/8/R3K2R", true, AllRights, None, "e1g1", false},
    {"through attacked d1", "r2rk3/8/8/8/8/8/8/R3K2R", true, AllRights, None, "e1c1", false},
    {"out of check king side", "4k3/8/8/8/4r3/8/8/R3K2R", true, AllRights, None, "e1g1", false},
    {"out of check queen side", "4k3/8/8/8/4r3/8/8/R3K2R", true, AllRights, None, "e1c1", false},
    {"piece on b1", "r3k2r/8/8/8/8/8/8/RN2K2R", true, AllRights, None, "e1c1", false},
    {"b1 attacked but empty", "1r2k3/8/8/8/8/8/8/R3K2R", true, AllRights, None, "e1c1", true},
    {"right gone", "r3k2r/8/8/8/8/8/8/R3K2R", true, WQ | BK | BQ, None, "e1g1", false},
    {"rook missing", "r3k2r/8/8/8/8/8/8/R3K3", true, AllRights, None, "e1g1", false},
    {"black king side", "r3k2r/8/8/8/8/8/8/4K3", false, AllRights, None, "e8g8", true},
    {"black through attacked d8", "r3k2r/8/8/8/8/8/8/3RK3", false, AllRights, None, "e8c8", false},
    {"king two squares without castling", "4k3/8/8/8/8/8/8/4K3", true, 0, None, "e1g1", false},
    {"pinned bishop", "4k3/4r3/8/8/8/8/4B3/4K3", true, 0, None, "e2d3", false},
    {"pinned bishop along the pin", "4k3/8/8/8/8/8/4B3/4K3", true, 0, None, "e2d3", true},
    {"king into a pawn's attack", "4k3/8/8/8/8/3p4/8/4K3", true, 0, None, "e1e2", false},
    {"en passant square taken", "4k3/8/8/3pP3/8/8/8/4K3", true, 0, D6, "e5d6", true},
    {"diagonal to an empty square", "4k3/8/8/3pP3/8/8/8/4K3", true, 0, None, "e5d6", false},
    // En passant is judged after the capture: the pawn it takes no longer shields nor checks.
    {"en passant exposing the king on its rank", "4k3/8/8/KPp4r/8/8/8/8", true, 0, C6, "b5c6", false},
    {"en passant takes the checking pawn", "4k3/8/8/3pP3/4K3/8/8/8", true, 0, D6, "e5d6", true},
    // Under the peer rules only the capturing pawn moves: the pawn it takes still stands there.
    {"peer: en passant exposing the king", "4k3/8/8/KPp4r/8/8/8/8", true, 0, C6, "b5c6", true, true},
    {"peer: en passant takes the checking pawn", "4k3/8/8/3pP3/4K3/8/8/8", true, 0, D6, "e5d6", false, true},
    {"black en passant", "4k3/8/8/8/3Pp3/8/8/4K3", false, 0, D3, "e4d3", true},
    {"double step over a piece", "4k3/8/8/8/8/4n3/4P3/4K3", true, 0, None, "e2e4", false},
    {"capture own piece", "4k3/8/8/8/8/8/4P3/4K3", true, 0, None, "e1e2", false},
    {"wrong side to move", "4k3/8/8/8/8/8/4P3/4K3", false, 0, None, "e2e3", false},
    {"empty from square", "4k3/8/8/8/8/8/4P3/4K3", true, 0, None, "d2d3", false},
    // Without a black king every black move counts as leaving it attacked.
    {"no black king", "8/p7/8/8/8/8/8/4K3", false, 0, None, "a7a6", false},
    {"no white king", "4k3/8/8/8/8/8/4r3/R7", true, 0, None, "a1a4", true},
};
// clang-format on

class Legality : public testing::TestWithParam<LegalityCase> {};

// Each row checks that IsLegalMove and ApplyMove agree, so the query and the move itself cannot
// drift apart.
TEST_P(Legality, AcceptsOrRefuses) {
    const LegalityCase& c = GetParam();
    ChessGame g;
    // The rule set is chosen before Arrange, so the position is judged under the row's rules from
    // the start.
    g.SetPeerRules(c.peerRules);
    Arrange(g, c.diagram, c.white, c.castling, c.enPassant);
    const std::string m = c.move;
    // The four-character move is split into its two squares, so "e1g1" gives E1 and G1.
    EXPECT_EQ(g.IsLegalMove(Sq(m.substr(0, 2)), Sq(m.substr(2, 2))), c.legal);
    const std::string before = g.Position();
    EXPECT_EQ(g.ApplyMove(Sq(m.substr(0, 2)), Sq(m.substr(2, 2))), c.legal);
    // A refused move must leave the placement unchanged, character for character. An accepted move
    // is only checked through its return value.
    if (!c.legal) {
        EXPECT_EQ(g.Position(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, Legality, testing::ValuesIn(legalityCases), CaseName<LegalityCase>);

// Squares are numbered 1 to 64, so None, 65 and 200 are all outside the board. Both the query and
// the move refuse them instead of indexing past the board.
TEST(Legality, OutOfRangeSquaresAreRefused) {
    ChessGame g;
    EXPECT_FALSE(g.IsLegalMove(None, E4));
    EXPECT_FALSE(g.IsLegalMove(E2, None));
    EXPECT_FALSE(g.IsLegalMove(E2, Square(65)));
    EXPECT_FALSE(g.ApplyMove(Square(200), E4));
}

// --- the events of a played move, recorded whole ---------------------------------------------

struct EventCase {
    const char* name;
    const char* diagram;
    bool white;
    Square enPassant;
    // These moves are played through Play before the logged move. They build the history that a
    // repetition row needs.
    Lines before;  // moves played first
    const char* move;
    // The events expected from the final move only, in the order they are raised. The model's
    // drawing hooks are not part of this list.
    Lines events;
    bool gameOver;
    bool peerRules = false;
};

// Names the row in gtest failure messages.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const EventCase eventCases[] = {
    {"quiet move", "4k3/8/8/8/8/8/8/R3K3", true, None, {}, "a1a2", {"OnLegalMove A1 A2", "OnPaint"}, false},
    {"check", "4k3/8/8/8/8/8/8/R3K3", true, None, {}, "a1a8",
     {"OnLegalMove A1 A8", "OnCheck A1 A8", "OnPaint"}, false},
    {"back rank mate", "6k1/5ppp/8/8/8/8/8/R5K1", true, None, {}, "a1a8",
     {"OnLegalMove A1 A8", "OnCheck A1 A8", "OnMate A1 A8", "OnPaint"}, true},
    {"stalemate", "k7/2K5/8/8/8/8/8/1Q6", true, None, {}, "b1b6",
     {"OnLegalMove B1 B6", "OnStaleMate B1 B6", "OnDraw", "OnPaint"}, true},
    {"king and knight against king", "4k3/8/8/8/8/8/3r4/4KN2", true, None, {}, "e1d2",
     {"OnLegalMove E1 D2", "OnCapture E1 D2 r", "OnNoMatingMaterial", "OnDraw", "OnPaint"}, true},
    {"stalemate and no material draw once", "k1r5/2K5/3N4/8/8/8/8/8", true, None, {}, "d6c8",
     {"OnLegalMove D6 C8", "OnCapture D6 C8 r", "OnStaleMate D6 C8", "OnNoMatingMaterial", "OnDraw", "OnPaint"},
     true},
    {"two knights cannot mate", "4k3/8/8/8/8/8/3r4/4KNN1", true, None, {}, "e1d2",
     {"OnLegalMove E1 D2", "OnCapture E1 D2 r", "OnNoMatingMaterial", "OnDraw", "OnPaint"}, true},
    {"bishop and knight can mate", "4k3/8/8/8/8/8/3r4/4KNB1", true, None, {}, "e1d2",
     {"OnLegalMove E1 D2", "OnCapture E1 D2 r", "OnPaint"}, false},
    {"mate by promotion", "k7/7P/1K6/8/8/8/8/8", true, None, {}, "h7h8",
     {"OnLegalMove H7 H8", "OnPromotion H7 H8 q", "OnCheck H7 H8", "OnMate H7 H8", "OnPaint"}, true},
    {"castling gives check", "5k2/8/8/8/8/8/8/4K2R", true, None, {}, "e1g1",
     {"OnLegalMove E1 G1", "OnCastle E1 G1", "OnCheck E1 G1", "OnPaint"}, false},
    {"en passant uncovers check", "8/8/8/k2pP2R/8/8/8/4K3", true, D6, {}, "e5d6",
     {"OnLegalMove E5 D6", "OnCapture E5 D6 p", "OnCheck E5 D6", "OnPaint"}, false},
    {"en passant uncovers mate", "2B5/3N4/8/k2pP2R/8/1K6/8/8", true, D6, {}, "e5d6",
     {"OnLegalMove E5 D6", "OnCapture E5 D6 p", "OnCheck E5 D6", "OnMate E5 D6", "OnPaint"}, true},
    {"no black king: any white move mates", "8/7p/8/8/8/8/8/R3K3", true, None, {}, "a1a2",
     {"OnLegalMove A1 A2", "OnCheck A1 A2", "OnMate A1 A2", "OnPaint"}, true},
    {"no white king: never in check", "4k3/8/8/8/8/8/8/q6R", false, None, {}, "a1e1",
     {"OnLegalMove A1 E1", "OnPaint"}, false},
    // Under the peer rules the repeated placement counts with either side to move.
    {"peer: threefold across sides", "k3r3/8/8/8/8/8/8/3R3K", true, None,
     {"h1g1", "a8b8", "g1g2", "b8a8", "g2h1", "a8b8", "h1g1", "b8a8", "g1g2", "a8b8", "g2h1"}, "b8a8",
     {"OnLegalMove B8 A8", "OnThreefoldPosition", "OnDraw", "OnPaint"}, true, true},
    // A repeated checking move is a draw, never a mate.
    {"threefold by perpetual check", "7k/8/8/4Q3/8/8/8/K7", true, None,
     {"e5e8", "h8h7", "e8e4", "h7h8", "e4e8", "h8h7", "e8e4", "h7h8"}, "e4e8",
     {"OnLegalMove E4 E8", "OnCheck E4 E8", "OnThreefoldPosition", "OnDraw", "OnPaint"}, true},
};
// clang-format on

class Events : public testing::TestWithParam<EventCase> {};

TEST_P(Events, RaisedInOrder) {
    const EventCase& c = GetParam();
    ChessGame g;
    g.SetPeerRules(c.peerRules);
    Recorder r;
    r.Attach(g);
    // All four castling rights are granted whatever rooks the diagram has. The "castling gives
    // check" row relies on this with only the h1 rook present.
    Arrange(g, c.diagram, c.white, AllRights, c.enPassant);
    Play(g, c.before);
    // The log is cleared after the setup and the earlier moves, so only the final move's events
    // are compared.
    r.log.clear();
    const std::string m = c.move;
    // ASSERT rather than EXPECT, because a refused move raises no events and the later checks
    // would only report follow-on mismatches.
    ASSERT_TRUE(g.ApplyMove(Sq(m.substr(0, 2)), Sq(m.substr(2, 2))));
    EXPECT_EQ(r.Events(), c.events);
    EXPECT_EQ(g.GameOver(), c.gameOver);
}

INSTANTIATE_TEST_SUITE_P(Rules, Events, testing::ValuesIn(eventCases), CaseName<EventCase>);

// After a mate, HasLegalMove reports false and black's king move is refused. After a threefold
// repetition, moves are refused for whichever side is set to move.
TEST(Events, MateAndStalemateEndPlayAndThreefoldFreezesBothSides) {
    ChessGame g;
    Arrange(g, "6k1/5ppp/8/8/8/8/8/R5K1", true);
    Play(g, {"a1a8"});
    EXPECT_FALSE(g.HasLegalMove());
    EXPECT_FALSE(g.ApplyMove(G8, H8));

    Arrange(g, "k3r3/8/8/8/8/8/8/3R3K", true);
    // The white king walks h1-g1-g2 and the black king a8-b8. Twelve half-moves bring the full
    // position back with white to move.
    const Lines cycle{"h1g1", "a8b8", "g1g2", "b8a8", "g2h1", "a8b8", "h1g1", "b8a8", "g1g2", "a8b8", "g2h1", "b8a8"};
    Play(g, cycle);
    // Two cycles are 24 half-moves, the point the repetition table gives for a full-position draw
    // in this diagram.
    Play(g, cycle);
    EXPECT_TRUE(g.IsRepetition());
    EXPECT_FALSE(g.HasLegalMove());
    EXPECT_FALSE(g.IsLegalMove(H1, G1));
    EXPECT_FALSE(g.ApplyMove(D1, D2));
    // Switching the side to move by hand does not lift the freeze: the black rook's move is
    // refused as well.
    g.SetWhiteToMove(false);
    EXPECT_FALSE(g.ApplyMove(E8, E7));
}

// --- threefold repetition: which positions count as the same -------------------------------

struct RepetitionCase {
    const char* name;
    const char* diagram;
    bool white;
    CastleSet castling;
    Lines moves;
    int drawnAt;      // the half-move that repeats the position a third time; 0 = never
    int peerDrawnAt;  // the same under the peer rules
};

// Names the row in gtest failure messages.
void PrintTo(const RepetitionCase& c, std::ostream* os) { *os << c.name; }

// Joins n copies of a move cycle. For example, Times(3, a four-move cycle) yields 12 moves, played
// in order.
Lines Times(int n, const Lines& cycle) {
    Lines out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), cycle.begin(), cycle.end());
    return out;
}

// clang-format off
const RepetitionCase repetitionCases[] = {
    // The white king walks a cycle of three, the black one of two: the placements come back
    // every six half-moves with the other side to move, the full positions every twelve.
    {"other side to move", "k3r3/8/8/8/8/8/8/3R3K", true, 0,
     Times(3, {"h1g1", "a8b8", "g1g2", "b8a8", "g2h1", "a8b8", "h1g1", "b8a8", "g1g2", "a8b8", "g2h1", "b8a8"}), 24, 12},
    // The first visit still had the right to castle; the later positions, all without it, repeat
    // one half-move later.
    {"other castling rights", "4k3/8/8/8/8/8/8/R3K3", true, WQ,
     Times(3, {"a1a2", "e8d8", "a2a1", "d8e8"}), 9, 8},
    // The first visit offered an en-passant capture (d5xe6); the positions after it repeat one
    // half-move later.
    {"en passant possible", "4k3/4p3/8/3P4/8/8/8/4K3", false, 0,
     {"e7e5", "e1e2", "e8e7", "e2e1", "e7e8", "e1e2", "e8e7", "e2e1", "e7e8", "e1e2", "e8e7", "e2e1", "e7e8"}, 10, 9},
    // A double step no pawn can answer leaves the position the same.
    {"en passant impossible", "4k3/4p3/8/8/8/8/8/4K3", false, 0,
     {"e7e5", "e1e2", "e8e7", "e2e1", "e7e8", "e1e2", "e8e7", "e2e1", "e7e8"}, 9, 9},
    // Pinned on the king's rank, the pawn cannot take en passant.
    {"en passant pinned", "8/4p3/8/r2P3K/8/8/8/k7", false, 0,
     {"e7e5", "h5h6", "a1b1", "h6h5", "b1a1", "h5h6", "a1b1", "h6h5", "b1a1"}, 9, 9},
};
// clang-format on

class Repetition : public testing::TestWithParam<RepetitionCase> {};

// Each row is run twice on a fresh game, first with full-position comparison and then under the
// peer rules. Each pass checks its own expected half-move.
TEST_P(Repetition, FullPositionOrPlacementUnderPeerRules) {
    const RepetitionCase& c = GetParam();
    for (const bool peer : {false, true}) {
        ChessGame g;
        g.SetPeerRules(peer);
        Recorder r;
        r.Attach(g);
        Arrange(g, c.diagram, c.white, c.castling);
        // drawnAt stays 0 when no repetition is reported, matching the table's 0 = never.
        int drawnAt = 0, played = 0;
        for (const std::string& m : c.moves) {
            // Play stops at the first refused move. Since the repetition ends the game, this makes
            // played equal the half-move of the draw.
            if (!g.ApplyMove(Sq(m.substr(0, 2)), Sq(m.substr(2, 2)))) break;
            ++played;
            // The log is never cleared here, so the events gather across moves. The first move
            // after which "OnThreefoldPosition" appears is the drawing move, and the !drawnAt test
            // keeps that first one.
            const Lines events = r.Events();
            if (!drawnAt && std::find(events.begin(), events.end(), "OnThreefoldPosition") != events.end())
                drawnAt = played;
        }
        const int expected = peer ? c.peerDrawnAt : c.drawnAt;
        EXPECT_EQ(drawnAt, expected) << (peer ? "peer rules" : "full position");
        // The repetition ends play: nothing after it was accepted.
        EXPECT_EQ(played, expected ? expected : int(c.moves.size())) << (peer ? "peer rules" : "full position");
    }
}

// Each repetition row becomes its own named test.
INSTANTIATE_TEST_SUITE_P(Rules, Repetition, testing::ValuesIn(repetitionCases), CaseName<RepetitionCase>);

// GameOver is expected to be set only when the matching handler is assigned. A mate with OnMate
// cleared raises no mate event and leaves the game running.
TEST(Events, GameOverOnlyWithAnAssignedHandler) {
    ChessGame g;
    Recorder r;
    r.Attach(g);
    // The Recorder's mate handler is removed after Attach, so the mate goes unreported.
    g.OnMate = nullptr;
    Arrange(g, "6k1/5ppp/8/8/8/8/8/R5K1", true);
    r.log.clear();
    Play(g, {"a1a8"});
    EXPECT_EQ(r.Events(), (Lines{"OnLegalMove A1 A8", "OnCheck A1 A8", "OnPaint"}));
    EXPECT_FALSE(g.GameOver());

    // Without a stalemate handler the draw is still announced.
    g.OnStaleMate = nullptr;
    // With OnStaleMate cleared, the stalemate event disappears from the log, but OnDraw is still
    // raised and the game ends.
    Arrange(g, "k7/2K5/8/8/8/8/8/1Q6", true);
    r.log.clear();
    Play(g, {"b1b6"});
    EXPECT_EQ(r.Events(), (Lines{"OnLegalMove B1 B6", "OnDraw", "OnPaint"}));
    EXPECT_TRUE(g.GameOver());

    // Without a draw handler nothing ends the game.
    g.OnDraw = nullptr;
    // With both OnStaleMate and OnDraw cleared, the same stalemate leaves GameOver false.
    Arrange(g, "k7/2K5/8/8/8/8/8/1Q6", true);
    Play(g, {"b1b6"});
    EXPECT_FALSE(g.GameOver());
}

// --- hooks and events together, the full sequence of one call ---------------------------------

struct SequenceCase {
    const char* name;
    const char* diagram;  // empty: the initial position
    bool white;
    CastleSet castling;
    Square enPassant;
    const char* move;
    // When true, the move goes through MakeMove. That call raises HaltEngine first and
    // StartThinking last, even for a refused move; an illegal ApplyMove raises nothing at all.
    bool viaMakeMove;
    bool result;
    // The full log of hooks and events. The moved piece is drawn before OnLegalMove; the rook of a
    // castle, a captured en-passant pawn's square and a promoted piece are redrawn after the
    // matching event. OnCheck comes last, just before OnPaint.
    Lines log;
};

// Names the row in gtest failure messages.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const SequenceCase sequenceCases[] = {
    {"make move", "", true, AllRights, None, "e2e4", true, true,
     {"HaltEngine", "DrawSquare E2", "DrawGridLines", "AnimateMove E2 E4", "DrawSquare E4", "DrawPiece E4 P",
      "DrawGridLines", "OnLegalMove E2 E4", "OnPaint", "StartThinking"}},
    {"illegal make move still restarts", "", true, AllRights, None, "e2e5", true, false,
     {"HaltEngine", "StartThinking"}},
    {"illegal apply move", "", true, AllRights, None, "e2e5", false, false, {}},
    {"castling", "4k3/8/8/8/8/8/8/4K2R", true, WK, None, "e1g1", false, true,
     {"DrawSquare E1", "DrawGridLines", "AnimateMove E1 G1", "DrawSquare G1", "DrawPiece G1 K", "DrawGridLines",
      "OnLegalMove E1 G1", "DrawSquare H1", "DrawSquare F1", "DrawPiece F1 R", "DrawGridLines", "OnCastle E1 G1",
      "OnPaint"}},
    {"black queen side castling", "r3k3/8/8/8/8/8/8/4K3", false, BQ, None, "e8c8", false, true,
     {"DrawSquare E8", "DrawGridLines", "AnimateMove E8 C8", "DrawSquare C8", "DrawPiece C8 k", "DrawGridLines",
      "OnLegalMove E8 C8", "DrawSquare A8", "DrawSquare D8", "DrawPiece D8 r", "DrawGridLines", "OnCastle E8 C8",
      "OnPaint"}},
    {"capture and promotion", "r3k3/1P6/8/8/8/8/8/4K3", true, 0, None, "b7a8", false, true,
     {"DrawSquare B7", "DrawGridLines", "AnimateMove B7 A8", "DrawSquare A8", "DrawPiece A8 P", "DrawGridLines",
      "OnLegalMove B7 A8", "OnCapture B7 A8 r", "OnPromotion B7 A8 q", "DrawSquare A8", "DrawPiece A8 Q",
      "DrawGridLines", "OnCheck B7 A8", "OnPaint"}},
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3", true, 0, D6, "e5d6", false, true,
     {"DrawSquare E5", "DrawGridLines", "AnimateMove E5 D6", "DrawSquare D6", "DrawPiece D6 P", "DrawGridLines",
      "OnLegalMove E5 D6", "OnCapture E5 D6 p", "DrawSquare D5", "DrawGridLines", "OnPaint"}},
};
// clang-format on

class Sequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(Sequence, HooksAndEventsInOrder) {
    const SequenceCase& c = GetParam();
    ChessGame g;
    Recorder r;
    r.Attach(g);
    // Rows with an empty diagram keep the new model's initial position and its own state.
    if (*c.diagram) Arrange(g, c.diagram, c.white, c.castling, c.enPassant);
    r.log.clear();
    const std::string m = c.move;
    const Square from = Sq(m.substr(0, 2)), to = Sq(m.substr(2, 2));
    // The expected result is the same for both entry points. Only the log tells MakeMove and
    // ApplyMove apart.
    EXPECT_EQ(c.viaMakeMove ? g.MakeMove(from, to) : g.ApplyMove(from, to), c.result);
    EXPECT_EQ(r.log, c.log);
    if (c.viaMakeMove) {
        // After MakeMove the engine is expected to be running again, whether or not the move was
        // accepted.
        EXPECT_FALSE(g.EngineHalted());
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, Sequence, testing::ValuesIn(sequenceCases), CaseName<SequenceCase>);

// Refusing a move after a mate clears GameOver. It raises no hook or event and leaves the
// placement as it was.
TEST(Sequence, IllegalMoveClearsGameOverOnly) {
    ChessGame g;
    Recorder r;
    r.Attach(g);
    Arrange(g, "6k1/5ppp/8/8/8/8/8/R5K1", true);
    Play(g, {"a1a8"});
    ASSERT_TRUE(g.GameOver());
    const std::string pos = g.Position();
    r.log.clear();
    EXPECT_FALSE(g.ApplyMove(G8, H8));
    EXPECT_FALSE(g.GameOver());
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(g.Position(), pos);
}

// --- en passant, castling rights and promotion over several moves ----------------------------

TEST(EnPassant, SetByEveryDoubleStepAndTakenOnlyAtOnce) {
    // Squares count from a8 = 1 row by row. E3 is 5 * 8 + 4 + 1 = 45, and D6 is 2 * 8 + 3 + 1 =
    // 20, which the numeric checks below confirm.
    ChessGame g;
    Recorder r;
    r.Attach(g);
    Play(g, {"e2e4"});
    EXPECT_EQ(g.EnPassant(), E3);
    EXPECT_EQ(int(E3), 45);
    // A single-step reply clears the en-passant square that the double step set.
    Play(g, {"a7a6"});
    EXPECT_EQ(g.EnPassant(), None);
    Play(g, {"e4e5", "d7d5"});
    EXPECT_EQ(g.EnPassant(), D6);
    EXPECT_EQ(int(D6), 20);
    r.log.clear();
    Play(g, {"e5d6"});
    EXPECT_EQ(r.Events(), (Lines{"OnLegalMove E5 D6", "OnCapture E5 D6 p", "OnPaint"}));
    // The captured pawn is removed from D5, the square beside the target, while the capturing pawn
    // lands on D6.
    EXPECT_EQ(g.Board()[D5], ' ');
    EXPECT_EQ(g.Board()[D6], 'P');

    // Here two other moves come between d7d5 and the capture. The en-passant right is gone by then
    // and the capture is refused.
    ChessGame late;
    Play(late, {"e2e4", "a7a6", "e4e5", "d7d5", "g1f3", "a6a5"});
    EXPECT_FALSE(late.IsLegalMove(E5, D6));
}

// One castling-rights row: the rights before, the moves played and the rights expected afterwards.
struct RightsCase {
    const char* name;
    const char* diagram;
    bool white;
    CastleSet castling;
    Lines moves;
    // Compared as int, so a failure prints the bit values.
    CastleSet expected;
};

// Names the row in gtest failure messages.
void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const RightsCase rightsCases[] = {
    {"king move drops both", "r3k2r/8/8/8/8/8/8/R3K2R", true, AllRights, {"e1e2"}, BK | BQ},
    {"rook from h8", "r3k2r/8/8/8/8/8/8/R3K2R", false, AllRights, {"h8h7"}, WK | WQ | BQ},
    {"knight leaving a1", "4k3/8/8/8/8/8/8/N3K2R", true, WK | WQ, {"a1b3"}, WK},
    {"rook captured on h1", "r3k2r/8/8/8/7R/8/6b1/R3K2R", false, AllRights, {"g2h1"}, WQ | BK | BQ},
    {"capture on a8 by a rook", "r3k2r/8/8/8/8/8/8/R3K2R", true, AllRights, {"a1a8"}, WK | BK},
    {"castling drops both", "r3k2r/8/8/8/8/8/8/R3K2R", true, AllRights, {"e1g1"}, BK | BQ},
};
// clang-format on

class Rights : public testing::TestWithParam<RightsCase> {};

// Rights are dropped by the squares a move touches, not by the piece that moves. A knight leaving
// a1 drops WQ, and a1a8 drops both WQ and BQ.
TEST_P(Rights, DroppedByTheSquaresAMoveTouches) {
    const RightsCase& c = GetParam();
    ChessGame g;
    Arrange(g, c.diagram, c.white, c.castling);
    Play(g, c.moves);
    EXPECT_EQ(int(g.CastlingAllowed()), int(c.expected));
}

// Each rights row becomes its own named test.
INSTANTIATE_TEST_SUITE_P(Rules, Rights, testing::ValuesIn(rightsCases), CaseName<RightsCase>);

// The bishop takes the h1 rook, which drops WK. A new rook arriving on h1 does not bring the right
// back, so e1g1 stays refused.
TEST(Rights, RookArrivingOnACapturedCornerCannotCastle) {
    ChessGame g;
    Arrange(g, "r3k2r/8/8/8/7R/8/6b1/R3K2R", false, AllRights);
    // a8b8 hands the move back to white, so the castling query is asked on white's turn.
    Play(g, {"g2h1", "h4h1", "a8b8"});
    EXPECT_EQ(g.Board()[H1], 'R');
    EXPECT_FALSE(g.IsLegalMove(E1, G1));
}

// By default a pawn becomes a queen in its own colour's case.
TEST(Promotion, QueenByDefaultAndAHandlersChoiceSticks) {
    ChessGame g;
    Arrange(g, "4k3/P7/8/8/8/8/7p/4K3", true);
    Play(g, {"a7a8", "e8d7", "e1d2", "h2h1"});
    EXPECT_EQ(g.Board()[A8], 'Q');
    EXPECT_EQ(g.Board()[H1], 'q');

    int calls = 0;
    // The handler sets 'n' only on its first call. The second promotion still yields a knight,
    // because the handler's choice is kept as the promotion piece.
    g.OnPromotion = [&](Square, Square, char& piece) {
        if (calls++ == 0) piece = 'n';
    };
    Arrange(g, "4k3/P7/8/8/8/8/7p/4K3", true);
    Play(g, {"a7a8", "e8d7", "e1d2", "h2h1"});
    // Two calls show that the handler ran for both the white and the black promotion.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(g.Board()[A8], 'N');
    EXPECT_EQ(g.Board()[H1], 'n');
    EXPECT_EQ(g.PromotionPiece(), 'n');
}

// PromotePawn writes the promotion piece in upper case on rank 8 and lower case on rank 1. Each
// call redraws its square and the grid lines.
TEST(Promotion, PromotePawnFollowsTheRank) {
    ChessGame g;
    Recorder r;
    r.Attach(g);
    Arrange(g, "4k3/8/8/8/P7/8/8/4K3", true);
    g.SetPromotionPiece('n');
    r.log.clear();
    g.PromotePawn(B8);
    g.PromotePawn(B1);
    // A4 is on neither back rank, so its white pawn stays a P.
    g.PromotePawn(A4);
    EXPECT_EQ(g.Board()[B8], 'N');
    EXPECT_EQ(g.Board()[B1], 'n');
    EXPECT_EQ(g.Board()[A4], 'P');
    EXPECT_EQ(r.log, (Lines{"DrawSquare B8", "DrawPiece B8 N", "DrawGridLines", "DrawSquare B1", "DrawPiece B1 n",
                            "DrawGridLines", "DrawSquare A4", "DrawPiece A4 P", "DrawGridLines"}));

    // A handler's odd choice is written with its case changed; a NUL would end the position
    // string early and becomes a queen instead.
    g.SetPromotionPiece('\0');
    g.PromotePawn(C8);
    EXPECT_EQ(g.Board()[C8], 'Q');
    // The position string is still 64 characters long.
    EXPECT_EQ(g.Position().size(), 64u);
}

// --- properties -------------------------------------------------------------------------------

struct PositionCase {
    // One row for the Position setter: the text assigned and the 64-character placement expected
    // back.
    const char* name;
    std::string value;
    std::string expected;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

// The model's initial placement, used for the keyword rows and for the rows derived from it.
const std::string initial = InitialPosition;

// Squares are numbered from 1 and the string from 0, so square sq sits at index sq - 1. For
// example, square 10 is index 9.
std::string WithSquare(std::string s, int sq, char c) {
    s[std::size_t(sq - 1)] = c;
    return s;
}

// clang-format off
const PositionCase positionCases[] = {
    {"NewGame", "NewGame", initial},
    {"init any case", "iNiT", initial},
    {"empty", "", std::string(64, ' ')},
    {"unknown character", WithSquare(initial, 10, 'x'), WithSquare(initial, 10, ' ')},
    {"short", "rnbq", "rnbq" + std::string(60, ' ')},
    {"nul ends", std::string("rn\0bq", 5), "rn" + std::string(62, ' ')},
    {"beyond 64 ignored", initial + "QQQQ", initial},
};
// clang-format on

class PositionProperty : public testing::TestWithParam<PositionCase> {};

// Setting the placement changes nothing else. After e2e4 it is still black to move, E3 is still
// the en-passant square, the move number is 1 and all castling rights stay.
TEST_P(PositionProperty, ParsesAndKeepsTheRestOfTheState) {
    const PositionCase& c = GetParam();
    ChessGame g;
    Recorder r;
    r.Attach(g);
    Play(g, {"e2e4"});
    r.log.clear();
    g.SetPosition(c.value);
    EXPECT_EQ(g.Position(), c.expected);
    // The board buffer keeps a NUL after square 64, whatever text was assigned.
    EXPECT_EQ(g.Board()[65], '\0');
    // Assigning a position halts the engine and repaints. It does not restart thinking, so the
    // engine stays halted.
    EXPECT_EQ(r.log, (Lines{"HaltEngine", "Repaint"}));
    EXPECT_FALSE(g.WhiteToMove());
    EXPECT_EQ(g.EnPassant(), E3);
    EXPECT_EQ(g.CurrentMove(), 1);
    EXPECT_EQ(int(g.CastlingAllowed()), int(AllRights));
    EXPECT_TRUE(g.EngineHalted());
}

INSTANTIATE_TEST_SUITE_P(Rules, PositionProperty, testing::ValuesIn(positionCases), CaseName<PositionCase>);

// A new model starts from the initial placement with white to move at move 1. It has no en-passant
// square and all castling rights, promotes to 'q', searches at depth 1 and has the computer
// playing neither side.
TEST(Properties, DefaultsOfANewModel) {
    ChessGame g;
    EXPECT_EQ(g.Position(), initial);
    EXPECT_TRUE(g.WhiteToMove());
    EXPECT_EQ(g.CurrentMove(), 1);
    EXPECT_EQ(g.EnPassant(), None);
    EXPECT_EQ(int(g.CastlingAllowed()), int(AllRights));
    EXPECT_EQ(g.PromotionPiece(), 'q');
    EXPECT_EQ(g.SearchDepth(), 1);
    EXPECT_FALSE(g.ComputerPlaysWhite());
    EXPECT_FALSE(g.ComputerPlaysBlack());
    EXPECT_FALSE(g.GameOver());
    EXPECT_FALSE(g.EngineHalted());
    EXPECT_EQ(g.LastMove(), 1);
    EXPECT_TRUE(g.LastWhite());
    EXPECT_EQ(g.Board()[65], '\0');
}

// Only squares on ranks 6 and 3 are accepted. A refused value keeps the previous square and raises
// nothing; an accepted one raises HaltEngine.
TEST(Properties, EnPassantAcceptsRanksSixAndThreeOnly) {
    const struct {
        int value;
        bool accepted;
    } cases[] = {{None, false}, {A6, true},  {H6, true},  {E3, true},  {A3, true},  {H3, true},
                 {H7, false},   {A5, false}, {E4, false}, {A2, false}, {65, false}, {255, false}};
    for (const auto& c : cases) {
        ChessGame g;
        Recorder r;
        r.Attach(g);
        // E3 is preset, so a refused value shows as an unchanged E3.
        g.SetEnPassant(Square(E3));
        r.log.clear();
        g.SetEnPassant(Square(c.value));
        EXPECT_EQ(g.EnPassant(), c.accepted ? Square(c.value) : Square(E3)) << c.value;
        EXPECT_EQ(r.log, c.accepted ? Lines{"HaltEngine"} : Lines{}) << c.value;
    }
}

TEST(Properties, SettersHaltAndRestartAsDocumented) {
    ChessGame g;
    Recorder r;
    r.Attach(g);

    // Depths are clamped to 1..8: 0 and -5 become 1, and 12 becomes 8. Setting a depth raises no
    // hook.
    const int depths[][2] = {{0, 1}, {-5, 1}, {1, 1}, {5, 5}, {8, 8}, {12, 8}};
    for (const auto& d : depths) {
        g.SetSearchDepth(d[0]);
        EXPECT_EQ(g.SearchDepth(), d[1]) << d[0];
    }
    EXPECT_TRUE(r.log.empty());

    // Handing a side to the computer halts and then starts thinking. ComputerToMove stays false
    // while the other side is to move.
    g.SetComputerPlaysBlack(true);
    EXPECT_EQ(r.log, (Lines{"HaltEngine", "StartThinking"}));
    EXPECT_TRUE(g.ComputerPlaysBlack());
    EXPECT_FALSE(g.ComputerToMove());
    r.log.clear();
    // Changing the side to move only halts. Black is now to move and played by the computer, so
    // ComputerToMove turns true.
    g.SetWhiteToMove(false);
    EXPECT_EQ(r.log, (Lines{"HaltEngine"}));
    EXPECT_TRUE(g.ComputerToMove());
    r.log.clear();
    g.SetComputerPlaysWhite(true);
    EXPECT_EQ(r.log, (Lines{"HaltEngine", "StartThinking"}));
    r.log.clear();
    // Setting castling rights raises no hook at all.
    g.SetCastlingAllowed(WK);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(int(g.CastlingAllowed()), int(WK));
}

// NewGame halts, repaints and restores the start position, side, move number, en-passant square,
// castling rights and last-move state.
TEST(Properties, NewGameRestoresTheStartAndRepaints) {
    ChessGame g;
    Recorder r;
    r.Attach(g);
    Play(g, {"e2e4", "e7e5", "e1e2"});
    r.log.clear();
    g.NewGame();
    EXPECT_EQ(r.log, (Lines{"HaltEngine", "Repaint"}));
    EXPECT_EQ(g.Position(), initial);
    EXPECT_TRUE(g.WhiteToMove());
    EXPECT_EQ(g.CurrentMove(), 1);
    EXPECT_EQ(g.EnPassant(), None);
    EXPECT_EQ(int(g.CastlingAllowed()), int(AllRights));
    EXPECT_EQ(g.LastMove(), 1);
    EXPECT_TRUE(g.LastWhite());
    r.log.clear();
    // ResetGame raises only HaltEngine.
    g.ResetGame();
    EXPECT_EQ(r.log, (Lines{"HaltEngine"}));
}

}  // namespace
