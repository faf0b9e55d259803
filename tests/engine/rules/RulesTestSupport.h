// RulesTestSupport.h - helpers for the rules tests: board diagrams, move lists and a recorder of hooks and events.
#pragma once

#include "ChessGame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace velmora::test {

// "e2" -> E2.
inline Square Sq(const std::string& name) { return SquareOf(name[0] - 'a' + 1, name[1] - '0'); }

// A board diagram written rank 8 first, ranks separated by "/", digits for runs of empty
// squares (the placement field of the usual notation) -> the 64-character position string.
inline std::string Board64(const std::string& diagram) {
    std::string s;
    for (char c : diagram) {
        if (c == '/') continue;
        if (c >= '1' && c <= '8') s.append(std::size_t(c - '0'), ' ');
        else s.push_back(c);
    }
    return s;
}

// A model set up on a position, side to move, castling rights and en-passant square.
inline void Arrange(ChessGame& g, const std::string& diagram, bool whiteToMove, CastleSet castling = 0,
                    Square enPassant = None) {
    g.NewGame();
    g.SetWhiteToMove(whiteToMove);
    g.SetPosition(Board64(diagram));
    g.SetCastlingAllowed(castling);
    g.SetEnPassant(enPassant);
}

// Test name of a table row: its name field with every non-alphanumeric character as "_".
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// Plays "e2e4"-style moves; each must be accepted.
inline void Play(ChessGame& g, const std::vector<std::string>& moves) {
    for (const std::string& m : moves) ASSERT_TRUE(g.ApplyMove(Sq(m.substr(0, 2)), Sq(m.substr(2, 2)))) << "move " << m;
}

// Logs every hook call and every event of a model, in order, as short strings.
class Recorder : public ChessGameHooks {
public:
    std::vector<std::string> log;
    std::string lastRedrawOld;

    void Attach(ChessGame& g) {
        g.SetHooks(this);
        g.OnLegalMove = [this](Square a, Square b) { Add("OnLegalMove", a, b); };
        g.OnCheck = [this](Square a, Square b) { Add("OnCheck", a, b); };
        g.OnMate = [this](Square a, Square b) { Add("OnMate", a, b); };
        g.OnStaleMate = [this](Square a, Square b) { Add("OnStaleMate", a, b); };
        g.OnCastle = [this](Square a, Square b) { Add("OnCastle", a, b); };
        g.OnCalculationFailed = [this](Square a, Square b) { Add("OnCalculationFailed", a, b); };
        g.OnPaint = [this] { log.push_back("OnPaint"); };
        g.OnDraw = [this] { log.push_back("OnDraw"); };
        g.OnNoMatingMaterial = [this] { log.push_back("OnNoMatingMaterial"); };
        g.OnThreefoldPosition = [this] { log.push_back("OnThreefoldPosition"); };
        g.OnCalculateMove = [this](Square&, Square&) { log.push_back("OnCalculateMove"); };
        g.OnCapture = [this](Square a, Square b, char c) {
            Add("OnCapture", a, b);
            log.back() += std::string(" ") + c;
        };
        g.OnIllegalMove = [this](Square a) { log.push_back("OnIllegalMove " + SquareName(a)); };
        g.OnPromotion = [this](Square a, Square b, char& p) {
            Add("OnPromotion", a, b);
            log.back() += std::string(" ") + p;
        };
    }

    // Only the events (entries starting with "On").
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const std::string& s : log)
            if (s.rfind("On", 0) == 0) out.push_back(s);
        return out;
    }

    void HaltEngine() override { log.push_back("HaltEngine"); }
    void StartThinking() override { log.push_back("StartThinking"); }
    void Repaint() override { log.push_back("Repaint"); }
    void DrawSquare(Square s) override { log.push_back("DrawSquare " + SquareName(s)); }
    void DrawPiece(Square s, char c) override { log.push_back("DrawPiece " + SquareName(s) + " " + c); }
    void DrawGridLines() override { log.push_back("DrawGridLines"); }
    void RedrawChanged(const std::string& old) override {
        lastRedrawOld = old;
        log.push_back("RedrawChanged");
    }
    void AnimateMove(Square a, Square b) override { Add("AnimateMove", a, b); }

private:
    void Add(const char* what, Square a, Square b) {
        log.push_back(std::string(what) + " " + SquareName(a) + " " + SquareName(b));
    }
};

}  // namespace velmora::test
