// uci_commands.cpp - fuzz target: what a chess GUI sends the engine, one command per line.
// Searches and counts are kept short (depth at most 3, no bench) so that a run tries many inputs.
//
// Properties: every "go" is answered by exactly one "bestmove" naming a legal move of the
// position (or "0000" when there is none); every "isready" is answered by "readyok".
#include <sstream>

#include "FuzzCheck.h"
#include "UciEngine.h"

using namespace velmora;

namespace {

// Whether a word is a whole number above 3, however written ("+9", "0012", a long one).
bool AboveThree(const std::string& word) {
    const std::size_t start = !word.empty() && word[0] == '+' ? 1 : 0;
    if (start == word.size() || word.find_first_not_of("0123456789", start) != std::string::npos) return false;
    const std::size_t first = word.find_first_not_of('0', start);
    if (first == std::string::npos) return false;
    return word.size() - first > 1 || word[first] > '3';
}

// The command with every depth and count cut to 3; empty for a command that would run long.
std::string Bounded(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return line;
    if (words[0] == "bench") return {};
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        out += (i ? " " : "") + words[i];
        const bool limit = words[i] == "depth" || words[i] == "perft" || words[i] == "movetime" ||
                           (words[0] == "setoption" && words[i] == "value");
        if (limit && i + 1 < words.size()) {
            if (AboveThree(words[i + 1])) words[i + 1] = "3";
        }
    }
    if (words[0] == "go") out += " depth 3";
    return out;
}

// The lines written since `from`.
std::vector<std::string> LinesSince(const std::string& text, std::size_t from) {
    std::vector<std::string> lines;
    std::istringstream in(text.substr(from));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048) return -1;
    const std::vector<std::string> lines = fuzz::Lines(fuzz::AsText(data, size), 24);
    std::ostringstream out;
    UciEngine engine(out);
    for (const std::string& raw : lines) {
        const std::string command = Bounded(raw);
        if (command.empty()) continue;
        std::istringstream first(command);
        std::string word;
        first >> word;
        if (word == "quit") break;
        // "d" is asked after a search, so the command itself is left out (its board is checked below).
        if (word == "d") continue;
        const std::size_t mark = out.str().size();
        if (!engine.Command(command)) break;
        engine.Finish();
        const std::vector<std::string> answer = LinesSince(out.str(), mark);
        if (word == "isready")
            FUZZ_REQUIRE(std::count(answer.begin(), answer.end(), "readyok") == 1, "isready is answered once");
        if (word != "go") continue;
        // A count is asked by the word "perft" itself; a longer word such as "perftx" is an
        // unknown option the engine ignores before searching.
        bool perft = false;
        std::istringstream words(command);
        for (std::string w; words >> w;) perft = perft || w == "perft";
        std::vector<std::string> best;
        for (const std::string& l : answer)
            if (l.rfind("bestmove ", 0) == 0) best.push_back(l.substr(9));
        if (perft) {
            FUZZ_REQUIRE(best.empty(), "a count gives no move");
            continue;
        }
        FUZZ_REQUIRE(best.size() == 1, "go is answered by one bestmove: " + command);
        const std::string move = best[0].substr(0, best[0].find(' '));
        // The legal moves of the position, as the engine lists them.
        const std::size_t dmark = out.str().size();
        engine.Command("d");
        std::string legal;
        for (const std::string& l : LinesSince(out.str(), dmark))
            if (l.rfind("Legal moves:", 0) == 0) legal = l.substr(12) + " ";
        if (move == "0000") {
            FUZZ_REQUIRE(legal.find_first_not_of(' ') == std::string::npos, "0000 only when there is no move");
        } else {
            FUZZ_REQUIRE(legal.find(" " + move + " ") != std::string::npos,
                         "the best move is legal: " + move + " among" + legal);
        }
    }
    engine.Finish();
    return 0;
}
