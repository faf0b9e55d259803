// Pgn.cpp - portable game notation (PGN): a game written out with its tags, and the first game of a file read back.
#include "Pgn.h"

#include "San.h"

#include <cctype>

namespace velmora {

namespace {

constexpr std::size_t LineLimit = 79;  // characters per movetext line, so lines stay under 80

// Material as the model counts it for its "neither side can mate" draw.
int MatingMaterial(char c) {
    // Pawn, rook and queen each reach the threshold of 5 alone. A bishop and a knight together
    // make 5, while two knights make 4 and fall short.
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'P':
    case 'R':
    case 'Q': return 5;
    case 'B': return 3;
    case 'N': return 2;
    default: return 0;
    }
}

// After white's half-move black moves under the same number; after black's the number goes up by
// one.
Moment Next(Moment m) { return m.WhiteToMove ? Moment{m.MoveNo, false} : Moment{m.MoveNo + 1, true}; }

// Quotes and backslashes get a backslash before them, and line breaks become blanks so a tag stays
// on one line; a"b is written as "a\"b".
std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') c = ' ';
        out += c;
    }
    return out + "\"";
}

bool IsResult(const std::string& token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// The text of a move's number as messages name it: "12" for white, "12..." for black.
std::string MoveLabel(int moveNo, bool white) { return std::to_string(moveNo) + (white ? "" : "..."); }

// Walks PGN text character by character and keeps the line number for messages.
class PgnScanner {
public:
    // m_text is a reference, so the text must outlive the scanner. m_start marks where the text
    // begins, so AtLineStart holds on the first line after a mark.
    explicit PgnScanner(const std::string& text) : m_text(text) {
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_pos = m_start = 3;  // a UTF-8 byte order mark
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    int Line() const { return m_line; }
    bool AtLineStart() const { return m_pos == m_start || m_text[m_pos - 1] == '\n'; }

    // The caller checks AtEnd first. Each newline taken advances the line count used in messages.
    char Take() {
        const char c = m_text[m_pos++];
        if (c == '\n') ++m_line;
        return c;
    }

    void SkipLine() {
        while (!AtEnd() && Peek() != '\n') Take();
    }

    // Skips a "{...}" comment; false when it never closes.
    bool SkipComment() {
        // The opening '{' is taken first; braces do not nest, so the first '}' closes the comment.
        Take();
        while (!AtEnd())
            if (Take() == '}') return true;
        return false;
    }

    // Skips a "(...)" variation with the variations, comments and ";" lines inside it;
    // false when it never closes.
    bool SkipVariation() {
        // The first Take consumes the opening '(' and raises depth to 1. Comments and ';' lines
        // are skipped whole, so a ')' inside them closes nothing.
        int depth = 0;
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '{') {
                if (!SkipComment()) return false;
                continue;
            }
            if (c == ';') {
                SkipLine();
                continue;
            }
            Take();
            if (c == '(') ++depth;
            else if (c == ')' && --depth == 0) return true;
        }
        return false;
    }

    // Reads a tag "[Name "value"]"; false when it is malformed.
    bool ReadTag(std::string& name, std::string& value) {
        // The name is letters, digits and '_', and the value must close on the same line. A
        // backslash takes the next character literally. Both strings are appended to, so callers
        // pass them empty.
        Take();  // '['
        SkipBlanks();
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_')) name += Take();
        SkipBlanks();
        if (name.empty() || Peek() != '"') return false;
        Take();
        for (;;) {
            if (AtEnd() || Peek() == '\n') return false;
            char c = Take();
            if (c == '"') break;
            if (c == '\\') {
                if (AtEnd() || Peek() == '\n') return false;
                c = Take();
            }
            value += c;
        }
        SkipBlanks();
        if (Peek() != ']') return false;
        Take();
        return true;
    }

    // A run of characters up to a blank or a character that starts something else.
    std::string ReadToken() {
        // A token stops before any blank or delimiter, so "e4{" yields "e4" and leaves the comment
        // for the main loop.
        std::string token;
        while (!AtEnd()) {
            const char c = Peek();
            if (std::isspace(static_cast<unsigned char>(c)) ||
                std::string_view("{}()[];$").find(c) != std::string_view::npos)
                break;
            token += Take();
        }
        return token;
    }

private:
    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) Take();
    }

    const std::string& m_text;
    std::size_t m_start = 0;
    std::size_t m_pos = 0;
    int m_line = 1;
};

}  // namespace

std::string PgnGame::Tag(const std::string& name) const {
    // The first tag with the name wins. A missing tag and an empty value both give an empty
    // string.
    for (const auto& [key, value] : Tags)
        if (key == name) return value;
    return {};
}

std::string GameResult(const ChessGame& game) {
    const Moment end{game.LastMove(), game.LastWhite()};
    const MoveInfo& last = game.HistorySlot(end.MoveNo, end.WhiteToMove);
    // The result is judged at the end of the history, not at the moment the model shows. The
    // scratch model is built from the last slot.
    const ChessGame s = ScratchGame(last.PositionText, end.WhiteToMove, last.Castling, last.EnPassant);
    // The side to move at the end is the mated one, so white to move and mated gives "0-1".
    if (SideToMoveMated(s)) return end.WhiteToMove ? "0-1" : "1-0";
    if (!SideToMoveInCheck(s) && !s.HasLegalMove()) return "1/2-1/2";

    int white = 0, black = 0;
    for (int sq = 1; sq <= 64; ++sq) {
        const char c = s.Board()[sq];
        (PieceColor(c) == 1 ? white : black) += MatingMaterial(c);
    }
    if (white < 5 && black < 5) return "1/2-1/2";

    // A repetition by the game's own rules, judged on a silent copy standing at the end.
    ChessGame atEnd = game;
    atEnd.SetHooks(nullptr);
    static_cast<ChessEvents&>(atEnd) = ChessEvents{};
    atEnd.GotoMove(end.MoveNo, end.WhiteToMove);
    return atEnd.IsRepetition() ? "1/2-1/2" : "*";
}

std::string WritePgn(const ChessGame& game, const PgnTags& tags, int firstMoveNumber, int firstHalfMoveClock) {
    const int shift = firstMoveNumber > 1 ? firstMoveNumber - 1 : 0;
    auto orUnknown = [](const std::string& v, const char* unknown) { return v.empty() ? std::string(unknown) : v; };
    // A Result tag given by the caller wins over the judged result.
    const std::string result = tags.Result.empty() ? GameResult(game) : tags.Result;

    std::string out;
    auto tag = [&out](const char* name, const std::string& value) {
        out += std::string("[") + name + " " + Quoted(value) + "]\n";
    };
    // The seven tags PGN requires come in their standard order, with the usual placeholders when
    // unknown.
    tag("Event", orUnknown(tags.Event, "?"));
    tag("Site", orUnknown(tags.Site, "?"));
    tag("Date", orUnknown(tags.Date, "????.??.??"));
    tag("Round", orUnknown(tags.Round, "?"));
    tag("White", orUnknown(tags.White, "?"));
    tag("Black", orUnknown(tags.Black, "?"));
    tag("Result", result);

    const GameRecord record = RecordOf(game);
    FenPosition start;
    start.Placement = record.FirstState.PositionText;
    start.WhiteToMove = record.First.WhiteToMove;
    start.Castling = record.FirstState.Castling;
    start.EnPassant = record.FirstState.EnPassant;
    start.FullMoveNumber = record.First.MoveNo + shift;
    start.HalfMoveClock = firstHalfMoveClock > 0 ? firstHalfMoveClock : 0;
    // Any difference from the usual start, including a move number or clock other than 1 and 0,
    // makes the record carry SetUp and FEN tags.
    if (!(start == InitialFen())) {
        tag("SetUp", "1");
        tag("FEN", WriteFen(start));
    }
    out += '\n';

    std::vector<std::string> tokens;
    Moment m = record.First;
    for (const std::string& san : SanMoves(game)) {
        // Each white move gets its number. Black gets "N..." only when its move comes first, as in
        // "12... Nf6 13. e4".
        if (m.WhiteToMove) tokens.push_back(std::to_string(m.MoveNo + shift) + ".");
        else if (tokens.empty()) tokens.push_back(std::to_string(m.MoveNo + shift) + "...");
        tokens.push_back(san);
        m = Next(m);
    }
    tokens.push_back(result);

    std::string line;
    for (const std::string& token : tokens) {
        // Lines are filled greedily: a token starts a new line when a blank plus the token would
        // pass 79 characters, and a longer token stands alone.
        if (!line.empty() && line.size() + 1 + token.size() > LineLimit) {
            out += line + '\n';
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += token;
    }
    out += line + '\n';
    return out;
}

bool ReadPgn(const std::string& text, PgnGame& game, std::string& error) {
    game = PgnGame{};
    PgnScanner in(text);
    ChessGame board;
    bool inMoves = false;  // the movetext has begun: the tags are over
    bool anything = false;

    // The start position is read once, at the first movetext token, so every tag is known by then.
    // With several FEN tags the last one wins, and the reader's prefix is swapped for a
    // tag-specific one.
    auto startMoves = [&]() -> bool {
        if (inMoves) return true;
        inMoves = true;
        for (const auto& [name, value] : game.Tags) {
            if (name != "FEN") continue;
            std::string why;
            if (!ReadFen(value, game.Start, why)) {
                const std::string prefix = "FEN inválida: ";
                if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
                error = "Etiqueta FEN inválida: " + why;
                return false;
            }
        }
        SetUpFen(board, game.Start);
        return true;
    };

    // Checks and plays one move of the main line.
    auto playSan = [&](const std::string& san) -> bool {
        // The model's move 1 maps to the record's full-move number, so a FEN numbering 20 labels
        // the model's move 1 as 20.
        const int moveNo = board.CurrentMove() - 1 + game.Start.FullMoveNumber;
        const std::string label = "Lance " + MoveLabel(moveNo, board.WhiteToMove());
        const SanReading reading = SanToMove(board, san);
        switch (reading.Status) {
        case SanStatus::Ok: break;
        case SanStatus::Unreadable: error = label + " ilegível: " + san; return false;
        case SanStatus::Ambiguous: error = label + " ambíguo: " + san; return false;
        case SanStatus::Illegal:
            error = label + " ilegal: " + san;
            if (SideToMoveMated(board)) error += " (a partida já terminou em xeque-mate)";
            return false;
        }
        if (!PlayMove(board, reading.Move)) {
            // SanToMove already accepted the move, so a refusal here is blamed on repetition when
            // the model reports one.
            error = board.IsRepetition() ? label + " recusado: a posição já ocorreu três vezes (" + san + ")"
                                         : label + " recusado: " + san;
            return false;
        }
        game.Moves.push_back(reading.Move);
        game.San.push_back(san);
        return true;
    };

    while (!in.AtEnd()) {
        const char c = in.Peek();
        // A '%' at the start of a line escapes that whole line.
        if (c == '%' && in.AtLineStart()) {
            in.SkipLine();
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            in.Take();
            continue;
        }
        // Any content other than blanks and '%' lines counts, even a lone comment.
        anything = true;
        const int line = in.Line();
        if (c == '[') {
            // A '[' after the movetext starts the next game's tags, and only the first game is
            // read.
            if (inMoves) break;  // the tags of the next game
            std::string name, value;
            if (!in.ReadTag(name, value)) {
                error = "Etiqueta mal formada na linha " + std::to_string(line) + ".";
                return false;
            }
            game.Tags.emplace_back(name, value);
            continue;
        }
        if (c == '{') {
            if (!in.SkipComment()) {
                error = "Comentário aberto na linha " + std::to_string(line) + " e não fechado.";
                return false;
            }
            continue;
        }
        if (c == ';') {
            in.SkipLine();
            continue;
        }
        if (c == '(') {
            if (!in.SkipVariation()) {
                error = "Variante aberta na linha " + std::to_string(line) + " e não fechada.";
                return false;
            }
            continue;
        }
        if (c == ')' || c == ']' || c == '}') {
            error = std::string("'") + c + "' sem abertura na linha " + std::to_string(line) + ".";
            return false;
        }
        // A numeric annotation such as "$1" is skipped with its digits.
        if (c == '$') {
            in.Take();
            while (std::isdigit(static_cast<unsigned char>(in.Peek()))) in.Take();
            continue;
        }

        if (!startMoves()) return false;
        std::string token = in.ReadToken();
        // A result token ends the game, and anything after it is ignored.
        if (IsResult(token)) {
            game.Result = token;
            break;
        }
        // A move number ("12.", "12...", "12...Nf3"); castling written with zeros is a move.
        if (std::isdigit(static_cast<unsigned char>(token[0])) && token.rfind("0-0", 0) != 0) {
            std::size_t k = 0;
            while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) ++k;
            while (k < token.size() && token[k] == '.') ++k;
            token.erase(0, k);
            if (token.empty()) continue;
        }
        // "e.p." after a capture, "!?" after a move, "..." between a number and black's move.
        if (token == "e.p." || token.find_first_not_of("!?") == std::string::npos ||
            token.find_first_not_of('.') == std::string::npos)
            continue;
        // A refused move still yields the game up to it: the message moves into Refused, the
        // result becomes "*" and the call succeeds.
        if (!playSan(token)) {
            game.Refused = error;
            game.Result = "*";
            error.clear();
            return true;
        }
    }

    // Text that is empty, blank or only '%' lines holds no game.
    if (!anything) {
        error = "O arquivo não contém nenhuma partida.";
        return false;
    }
    if (!startMoves()) return false;  // a game of tags only still has its start position checked
    // A result token from the movetext comes first, then the Result tag, then "*".
    if (game.Result.empty()) game.Result = game.Tag("Result");
    if (game.Result.empty()) game.Result = "*";
    return true;
}

int LoadPgnGame(ChessGame& game, const PgnGame& pgn) {
    // Listeners are saved and cleared during the replay, so they are not told of each move, and
    // restored afterwards. The count returned stops at the first refused move.
    const ChessEvents listeners = game;
    static_cast<ChessEvents&>(game) = ChessEvents{};
    SetUpFen(game, pgn.Start);
    int played = 0;
    for (const PlayedMove& move : pgn.Moves) {
        if (!PlayMove(game, move)) break;
        ++played;
    }
    static_cast<ChessEvents&>(game) = listeners;
    return played;
}

}  // namespace velmora
