// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness for whole sessions: the fuzzer's bytes are the engine's standard input, read by the
// real session (the first line choosing the dialect), and everything the engine prints goes
// through a checker as it is printed. The checker knows each dialect's lines; a line it does not
// know breaks a rule, and so does a move that is not legal in the position the engine printed it
// in (the game's board is still that position when a move or line is printed). After the session, which
// must return at the end of input, the position and the settings must be sound. (The one line
// printed from inside a search with a move in it, a hint during pondering or analysis, is checked
// against the search's root moves.)
#pragma once

#define _GNU_SOURCE 1
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>

#include "board/tables.h"
#include "game/book.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "platform/platform.h"
#include "protocol/options.h"
#include "protocol/optiontable.h"
#include "protocol/session.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "protocol/xboard2.h"
#include "protocol/xboard2_session.h"
#include "search/search.h"
#include "search/threads.h"
#include "tools/fuzz/checks.h"

namespace fuzzsession {

using fuzzcheck::moveCount;
using fuzzcheck::moveStack;

using fuzzcheck::require;

enum Dialect : int { Xboard, Uci };

inline Dialect sessionDialect = Xboard;
inline std::string pendingText;
// UCI said that the list of searchmoves leaves no legal move: the answer is "bestmove 0000".
inline bool nothingToSearch = false;

inline bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// How the dialect in use writes castling: in letters in protocol 2's Chess960, as the king taking
// its rook in UCI's, as the king's move otherwise.
inline int dialectCastlingForm() {
    if (protocol2Chosen()) return protocol2CastlingForm();
    return uciSessionRunning() && settings.chess960 ? CastleAsKingTakesRook : CastleAsKingMove;
}

inline bool isMoveWord(const std::string& w) {
    if (dialectCastlingForm() == CastleInLetters && (w == "O-O" || w == "O-O-O")) return true;
    if (w.size() != 4 && w.size() != 5) return false;
    const bool squares = w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8' && w[2] >= 'a' && w[2] <= 'h' &&
                         w[3] >= '1' && w[3] <= '8';
    return squares && (w.size() == 4 || std::strchr("qrbn", w[4]) != nullptr);
}

// The generated move of the side to move whose coordinate text is word; 0 when there is none.
inline Move legalMove(const std::string& word) {
    const int side = gameBoard.sideToMove;
    generateMoves(gameBoard, checkersOf(gameBoard, side), side, moveStack[MaxPly - 1], moveCount[MaxPly - 1]);
    for (int i = 0; i < moveCount[MaxPly - 1]; ++i) {
        char text[6];
        const Move move = moveStack[MaxPly - 1][i];
        if (word == gameMoveText(move, dialectCastlingForm(), text)) return move;
    }
    return 0;
}

// The words from the given one on form a line of moves, each legal after the ones before it in the
// current position (which is left as it was). An empty line passes when allowed.
inline bool lineLegal(const std::string& text, bool allowEmpty) {
    const BoardState saved = gameBoard;
    std::size_t at = 0;
    int moves = 0;
    bool legal = true;
    while (legal) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end;
        const Move move = isMoveWord(word) ? legalMove(word) : 0;
        if (move == 0 || moves >= MaxPly - 2) {
            legal = false;
            break;
        }
        makeMove(gameBoard, move, gameBoard.sideToMove);
        gameBoard.sideToMove ^= 1;
        ++moves;
    }
    gameBoard = saved;
    return legal && (moves > 0 || allowEmpty);
}

inline bool isNumber(const std::string& w) {
    std::size_t i = w[0] == '-' ? 1 : 0;
    if (i >= w.size()) return false;
    for (; i < w.size(); ++i) {
        if (w[i] < '0' || w[i] > '9') return false;
    }
    return true;
}

// "DEPTH SCORE TIME NODES  LINE": four numbers, then a legal line.
inline bool thinkingLine(const std::string& line) {
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = line.find(' ', at);
        if (end == std::string::npos || !isNumber(line.substr(at, end - at))) return false;
        at = end;
    }
    return lineLegal(line.substr(at), false);
}

inline bool resultLine(const std::string& line) {
    for (int code = RepetitionDraw; code <= BlackMated; ++code) {
        if (line == resultText(code)) return true;
    }
    return false;
}

// What the classic dialect prints.
inline bool classicLine(const std::string& line) {
    if (startsWith(line, "feature ") || startsWith(line, "UNKNOWN COMMAND: ") ||
        line == "tellusererror Illegal position" || line == "Error (illegal position): go" || line.empty() ||
        startsWith(line, "kibitz W: ") ||
        resultLine(line)) {
        return true;
    }
    const std::size_t marker = line.find(". ... ");
    if (marker != std::string::npos && marker > 0 && isNumber(line.substr(0, marker))) {
        const std::string move = line.substr(marker + 6);
        return isMoveWord(move) && legalMove(move) != 0;
    }
    return thinkingLine(line);
}

// The second dialect's feature lines: the options, each with its value in its range, and the one
// line of the other features, which ends the front end's wait.
inline bool featureLine(const std::string& line) {
    static const std::regex option(R"re(feature option="([A-Za-z_][A-Za-z_ ]*) -(spin (-?\d+) (-?\d+) (-?\d+)|check [01]|button)")re");
    std::smatch m;
    if (std::regex_match(line, m, option)) {
        const EngineOption* known = findOption(m[1].str().c_str(), InProtocol2);
        if (known == nullptr || std::strcmp(known->name, m[1].str().c_str()) != 0) return false;
        if (!m[3].matched) return true;
        const long long value = std::stoll(m[3]);
        return std::stoll(m[4]) == known->min && std::stoll(m[5]) == known->max && value >= known->min &&
               value <= known->max;
    }
    return startsWith(line, "feature ping=1 ") && line.size() > 7 && line.substr(line.size() - 7) == " done=1";
}

// An analysis leaves out the moves "exclude" took out: no line of it starts with one.
inline bool analysedMoveLeftIn(const std::string& line) {
    if (live.kind != AnalysisSearch) return true;
    std::istringstream words(line);
    std::string first;
    for (int field = 0; field < 5; ++field) words >> first;  // past depth, score, time and nodes
    for (int i = 0; i < xboard2.excludedCount; ++i) {
        char text[6];
        if (first == gameMoveText(xboard2.excluded[i], dialectCastlingForm(), text)) return false;
    }
    return true;
}

// What the second xboard dialect prints.
inline bool protocol2Line(const std::string& line) {
    if (startsWith(line, "feature ")) return featureLine(line);
    if (startsWith(line, "pong ") || startsWith(line, "Illegal move") ||
        startsWith(line, "Error (") || startsWith(line, "stat01: ") || startsWith(line, "tellusererror ") ||
        startsWith(line, "telluser ") || startsWith(line, "# ") || line.empty() || line[0] == ' ' ||
        line[0] == '\t' || startsWith(line, "kibitz W: ") || resultLine(line)) {
        return true;
    }
    if (startsWith(line, "move ")) return isMoveWord(line.substr(5)) && legalMove(line.substr(5)) != 0;
    if (startsWith(line, "Hint: ")) {
        // A hint taken from a running search is printed from inside it, with the board somewhere in
        // the tree: it belongs to the search's root.
        const std::string word = line.substr(6);
        if (!isMoveWord(word)) return false;
        if (live.kind == NoSearch) return legalMove(word) != 0;
        for (int i = 0; i < live.rootMoveCount; ++i) {
            char text[6];
            if (word == gameMoveText(live.rootMoves[i], dialectCastlingForm(), text)) return true;
        }
        return false;
    }
    return thinkingLine(line) && analysedMoveLeftIn(line);
}

// UCI's option lines: a spin with its default in its range, a check, a button, each an option of
// the table that UCI lists.
inline bool uciOptionLine(const std::string& line) {
    static const std::regex form(
        R"(option name ([A-Za-z_][A-Za-z0-9_ ]*) type (spin default (-?\d+) min (-?\d+) max (-?\d+)|check default (true|false)|button))");
    std::smatch m;
    if (!std::regex_match(line, m, form)) return false;
    const EngineOption* known = findOption(m[1].str().c_str(), InUci);
    if (known == nullptr || std::strcmp(known->name, m[1].str().c_str()) != 0) return false;
    if (!m[3].matched) return true;
    return std::stoll(m[3]) == known->defaultValue && std::stoll(m[4]) == known->min && std::stoll(m[5]) == known->max;
}

// A ranked info line names a line among those MultiPV asks for, right after its depth.
inline bool rankFits(const std::string& line) {
    const std::size_t at = line.find(" multipv ");
    if (at == std::string::npos) return true;
    static const std::regex form(R"(info depth \d+ multipv (\d+) score .*)");
    std::smatch m;
    if (!std::regex_match(line, m, form) || m[1].str().size() > 2) return false;
    const int rank = std::stoi(m[1]);
    return rank >= 1 && rank <= optionSettings.multiPv;
}

// What the UCI dialect prints.
inline bool uciLine(const std::string& line) {
    if (startsWith(line, "option name ")) return uciOptionLine(line);
    if (line == "info string searchmoves leaves no legal move to search") {
        nothingToSearch = true;
        return true;
    }
    if (startsWith(line, "id name ") || startsWith(line, "id author ") || line == "uciok" || line == "readyok" ||
        startsWith(line, "info string ")) {
        return true;
    }
    if (startsWith(line, "info ")) {
        const std::size_t pv = line.find(" pv ");
        return rankFits(line) && (pv == std::string::npos || lineLegal(line.substr(pv + 4), false));
    }
    if (startsWith(line, "bestmove ")) {
        const bool nothingSearched = nothingToSearch;
        nothingToSearch = false;
        if (line == "bestmove 0000") return nothingSearched || (legalMove("") == 0 && moveCount[MaxPly - 1] == 0);
        const std::size_t ponder = line.find(" ponder ");
        if (ponder == std::string::npos) return lineLegal(line.substr(9), false);
        return lineLegal(line.substr(9, ponder - 9) + " " + line.substr(ponder + 8), false);
    }
    return false;
}

inline void checkLine(const std::string& line) {
    // A session that began in the xboard dialect may hand itself to UCI.
    if (uciSessionRunning()) sessionDialect = Uci;
    const bool known = sessionDialect == Uci ? uciLine(line) : protocol2Chosen() ? protocol2Line(line) : classicLine(line);
    if (!known) std::fprintf(stderr, "line printed: [%s]\n", line.c_str());
    require(known, sessionDialect == Uci      ? "a line the UCI dialect prints"
                   : protocol2Chosen() ? "a line the second xboard dialect prints"
                                       : "a line the classic xboard dialect prints");
}

// Standard output's writer: lines are checked as soon as they are complete.
inline ssize_t writeOutput(void*, const char* data, std::size_t size) {
    pendingText.append(data, size);
    std::size_t end;
    while ((end = pendingText.find('\n')) != std::string::npos) {
        checkLine(pendingText.substr(0, end));
        pendingText.erase(0, end + 1);
    }
    return static_cast<ssize_t>(size);
}

inline char folder[] = "/tmp/kestrove-fuzz-session.XXXXXX";

inline void removeFolder() {
    std::remove("kesbook.pgn");
    rmdir(folder);
}

// Once per process: the tables, a working folder with a small book (so that "new" and
// "ucinewgame" read one without replaying a large book at every input), and standard output
// replaced by the checker.
inline void initialize() {
    prepareEngine();
    require(mkdtemp(folder) != nullptr && chdir(folder) == 0, "a working folder of our own");
    std::atexit(removeFolder);
    std::FILE* book = std::fopen("kesbook.pgn", "w");
    require(book != nullptr, "the book can be written");
    std::fputs("[White \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 *\n[Black \"Kestrove\"]\n1.e4 c5 2.Nf3 d6 *\n"
               "[Black \"Kestrove\"]\n1.d4 Nf6 2.c4 e6 3.Nc3 Bb4 *\n",
               book);
    std::fclose(book);
    cookie_io_functions_t functions{};
    functions.write = writeOutput;
    std::FILE* checked = fopencookie(nullptr, "w", functions);
    require(checked != nullptr, "standard output can be replaced");
    std::setvbuf(checked, nullptr, _IONBF, 0);
    stdout = checked;
}

// The first line as the session reads it: at most the first 254 bytes before the line end, and
// as text, so up to the first zero byte. An unprefixed session speaks UCI when it asks for it.
inline std::string firstLineOf(const std::uint8_t* data, std::size_t size) {
    std::size_t length = 0;
    while (length < size && length < 254 && data[length] != '\n') ++length;
    std::string line(reinterpret_cast<const char*>(data), length);
    return line.substr(0, std::strlen(line.c_str()));
}

// Runs one session with prefix followed by the fuzzer's bytes as its standard input.
inline void run(const std::uint8_t* data, std::size_t size, const char* prefix, Dialect dialect) {
    const int input = memfd_create("session", 0);
    require(input >= 0, "an input file");
    const std::size_t prefixLength = std::strlen(prefix);
    require(write(input, prefix, prefixLength) == static_cast<ssize_t>(prefixLength) &&
                write(input, data, size) == static_cast<ssize_t>(size) && lseek(input, 0, SEEK_SET) == 0 &&
                dup2(input, STDIN_FILENO) == STDIN_FILENO,
            "the input becomes standard input");
    close(input);

    settings = GameSettings{};
    clearSearchMemory(mainSearch().memory);
    sessionDialect = dialect;
    if (prefixLength == 0 && asksForUci(firstLineOf(data, size).c_str())) sessionDialect = Uci;
    pendingText.clear();
    nothingToSearch = false;
    runSession(EngineOptions{});
    if (!pendingText.empty()) checkLine(pendingText);
    // Whatever the session left unread is read past, so the next session starts with nothing.
    char rest[256];
    while (readInputLine(rest, sizeof rest)) {
    }

    require(settings.maxDepth >= -MaxDepthSetting && settings.maxDepth <= MaxDepthSetting, "the depth is held");
    require(settings.timeLeft >= -MaxClockCs && settings.timeLeft <= MaxClockCs, "the clock is held");
    require(settings.movesPerControl >= -MaxMovesPerControl && settings.movesPerControl <= MaxMovesPerControl,
            "the moves per control are held");
    require(settings.incrementMs >= -MaxIncrementMs && settings.incrementMs <= MaxIncrementMs, "the increment is held");
    require(settings.moveTimeMs >= 0 && settings.moveTimeMs <= MaxMoveTimeMs, "the time per move is held");
    require(settings.engineSide >= -1 && settings.engineSide <= Black, "the engine's side is a side or none");
    require(optionSettings.multiPv >= 1 && optionSettings.multiPv <= 64, "MultiPV is in its range");
    require(settings.searchThreads >= 1 && settings.searchThreads <= MaxSearchThreads, "the threads are in their range");
    require(xboard2.excludedCount >= 0 && xboard2.excludedCount <= MaxMoves, "the excluded moves fit their list");
    int counts[2] = {0, 0};
    for (const int side : book.bookGameSide) {
        if (side == White || side == Black) ++counts[side];
    }
    require(counts[White] == book.bookGameCount[White] && counts[Black] == book.bookGameCount[Black],
            "the book's counts are its games'");
    // While the book is in use, the game stands at a ply of its lines, and every live game has a
    // move there (but at the start, where a first move the loader could not resolve is 0).
    const int bookPly = bookPlyOf(gameBoard.plyClock);
    for (int g = 0; book.bookInUse && g < BookGames; ++g) {
        if (book.bookGameSide[g] != White && book.bookGameSide[g] != Black) continue;
        require(bookPly >= 0 && bookPly < BookPlies, "a live book game stands at one of its plies");
        require(bookPly == 0 || book.bookMoves[g][bookPly] != 0, "a live book game has its next move");
    }
    require(game.length >= 0 && game.length <= GameRecordPlies, "the record holds what it can");
    fuzzcheck::boardConsistent();
    if (game.positionPlayable) fuzzcheck::movesSound();
}

}  // namespace fuzzsession
