// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-depth search of a fixed set of positions: a node count that changes whenever the search
// tree changes, and a speed figure. Every position starts from empty tables and move-ordering
// memory, so the count does not depend on the order of the positions or on earlier runs.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/movetext.h"
#include "search/deepening.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

struct BenchPosition {
    const char* fen;
    const char* moves;  // game moves played before the search, blank-separated; may be empty
    int depth;
};

constexpr BenchPosition benchPositions[] = {
    // Openings
    {StartPositionFen, "", 9},
    {"r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4", "", 8},
    {"rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5", "", 8},
    {"rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4", "", 8},
    {"rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R b KQ - 1 5", "", 8},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "", 8},
    // Middlegames, most with a tactic in them
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "", 7},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", "", 7},
    {"r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10", "", 8},
    {"r1bq1rk1/pppn1ppp/4p3/3pP3/1b1P4/2NB1N2/PPP2PPP/R1BQK2R w KQ - 0 7", "", 8},
    {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "", 7},
    {"r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1", "", 7},
    {"3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1", "", 8},
    {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1", "", 8},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "", 6},
    {"r2q1rk1/ppp2ppp/2n1bn2/2b1p3/3pP3/3P1NPP/PPP1NPB1/R1BQ1RK1 b - - 0 9", "", 8},
    // The side to move in check
    {"rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", "", 9},
    {"r3k3/8/8/8/8/8/8/R3K2r w Qq - 0 1", "", 9},
    {"4k3/8/8/8/1b6/8/2N5/r3K2R w K - 0 1", "", 9},
    {"r1bqk2r/pppp1Bpp/2n2n2/2b1p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 5", "", 8},
    // Promotions
    {"8/P7/8/8/8/8/1k6/4K3 w - - 0 1", "", 14},
    {"8/1P6/8/8/8/8/k1p5/4K3 w - - 0 1", "", 12},
    {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "", 11},
    {"8/8/8/8/8/1k6/p7/2K5 b - - 0 1", "", 14},
    {"8/8/1KP5/3r4/8/8/8/k7 w - - 0 1", "", 12},
    // Endgames
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", 10},
    {"1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1", "", 11},
    {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "", 20},
    {"8/8/8/4k3/8/8/8/1Q2K3 w - - 0 1", "", 10},
    {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "", 12},
    {"8/pp3k2/8/2P5/1P6/8/5K2/8 w - - 0 1", "", 14},
    {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1", "", 26},
    {"8/5pk1/6p1/8/8/6P1/r4P1P/1R4K1 w - - 0 1", "", 9},
    {"8/8/4k3/8/2n5/8/3B4/4K3 w - - 0 1", "", 12},
    {"8/8/8/8/8/8/6k1/4K2R w K - 0 1", "", 12},
    // Mates and a stalemate trap
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "", 6},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "", 6},
    {"7k/8/8/6K1/8/8/8/5Q2 w - - 0 1", "", 10},
    // Positions reached by game moves, so that repetitions of the game's positions count
    {StartPositionFen, "g1f3 g8f6 f3g1 f6g8 g1f3", 8},
    {"6k1/5pp1/7p/8/8/8/q4PPP/3Q2K1 w - - 0 1", "d1d8 g8h7 d8d3 h7g8", 8},
};

// Plays the blank-separated coordinate moves as game moves; 0 when one of them is not legal.
int playMoves(const char* moves) {
    char text[16];
    while (*moves != '\0') {
        while (*moves == ' ') ++moves;
        int n = 0;
        while (moves[n] != '\0' && moves[n] != ' ' && n < 15) {
            text[n] = moves[n];
            ++n;
        }
        if (n == 0) break;
        text[n] = '\0';
        moves += n;
        Move move = 0;
        if (lookupTextMove(text, move) != TextLegal) return 0;
        playGameMove(move);
    }
    return 1;
}

// A whole number of MiB from 1 to the tables' largest size, in digits only; 0 for anything else.
unsigned long long readMegabytes(const char* text) {
    unsigned long long value = 0;
    if (text == nullptr || *text == '\0') return 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        value = value * 10 + static_cast<unsigned long long>(*c - '0');
        if (value > LargestHashMegabytes) return 0;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long hashMegabytes = 0;  // 0: the default tables
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: bench [--hash MB]\n"
                        "Searches a fixed set of positions to fixed depths, each from empty tables, and\n"
                        "prints per position and in total the nodes and the time. The last line, Bench: N,\n"
                        "is the search's signature at the default table size (--hash sets another, in MiB).\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--hash") == 0 || std::strncmp(argv[i], "--hash=", 7) == 0) {
            const char* value = argv[i][6] == '=' ? argv[i] + 7 : i + 1 < argc ? argv[++i] : nullptr;
            hashMegabytes = readMegabytes(value);
            if (hashMegabytes == 0) {
                std::fprintf(stderr, "bench: --hash needs a size in MiB from %llu to %llu, not '%s'\n",
                             static_cast<unsigned long long>(SmallestHashMegabytes),
                             static_cast<unsigned long long>(LargestHashMegabytes), value != nullptr ? value : "");
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "bench: unexpected argument '%s' (see bench --help)\n", argv[i]);
        return 2;
    }
    buildStaticTables();
    if (hashMegabytes > 0) {
        const std::uint64_t entries = setHashSize(hashMegabytes);
        if (entries != hashEntriesFor(hashMegabytes)) {
            std::fprintf(stderr, "bench: no memory for %llu MiB of tables\n", hashMegabytes);
            return 1;
        }
        std::printf("Hash: two tables of %llu entries, %llu MiB\n", static_cast<unsigned long long>(entries),
                    static_cast<unsigned long long>(hashMegabytesOf(entries)));
    }

    unsigned long long totalNodes = 0;
    double totalSeconds = 0;
    int index = 0;
    for (const BenchPosition& entry : benchPositions) {
        ++index;
        clearHashTables();
        if (!setUpGame(entry.fen) || !playMoves(entry.moves)) {
            std::fprintf(stderr, "bench position %d cannot be played: %s %s\n", index, entry.fen, entry.moves);
            return 1;
        }
        SearchState& s = mainSearch();
        clearSearchMemory(s.memory);
        s.board = gameBoard;

        const auto start = std::chrono::steady_clock::now();
        const int score = searchToDepth(s, entry.depth);
        const auto stop = std::chrono::steady_clock::now();

        const unsigned long long nodes = s.nodeCount + s.quiescenceNodeCount;
        totalNodes += nodes;
        const double seconds = std::chrono::duration<double>(stop - start).count();
        totalSeconds += seconds;
        char text[6] = "-";
        if (s.pvLength[0] > 0) moveText(s.pvTable[0][0], text);
        std::printf("%2d  depth %2d  nodes %11llu  ms %6.0f  score %6d  move %-5s  %s%s%s\n", index, entry.depth, nodes,
                    seconds * 1000, score, text, entry.fen, entry.moves[0] != '\0' ? " moves " : "", entry.moves);
    }

    std::printf("\nPositions: %d\n", index);
    std::printf("Total nodes: %llu\n", totalNodes);
    std::printf("Search time: %.3f s\n", totalSeconds);
    std::printf("Nodes per second: %.0f\n", totalSeconds > 0 ? static_cast<double>(totalNodes) / totalSeconds : 0.0);
    std::printf("Bench: %llu\n", totalNodes);
    return 0;
}
