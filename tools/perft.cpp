// SPDX-License-Identifier: GPL-3.0-or-later
// Developer tool: counts the leaf nodes of the legal move tree, as the engine generates and makes
// moves, optionally per root move.
//   perft [--divide] [--chess960] DEPTH [FEN fields...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "moves/setup.h"

namespace {

// The position counted and a move list per ply; static for their size.
BoardState board;
// Each ply fills its own row, because a caller is still walking its list while the deeper calls
// write theirs.
Move moveStack[MaxPly][MaxMoves];

// The last ply counts the moves without listing them; every other ply makes the listed moves and
// puts the position back after each, as the search does.
std::uint64_t perft(int depth, int ply, int side, Bitboard checkers) {
    // Depth must be at least 1 on entry, since this is the only test that ends the recursion. From
    // the start position, depth 1 returns 20 without filling a row.
    if (depth == 1) return static_cast<std::uint64_t>(countMoves(board, checkers, side));
    int count = 0;
    generateMoves(board, checkers, side, moveStack[ply], count);
    std::uint64_t nodes = 0;
    const int other = side ^ 1;
    PositionCopy before;
    // One copy taken before the loop serves all the moves, as the board is back in this state at
    // the top of each pass.
    copyPosition(board, before);
    for (int i = 0; i < count; ++i) {
        const Move m = moveStack[ply][i];
        makeMove(board, m, side);
        // The checkers are worked out after the move is made, because the next call generates
        // replies for the other side and needs the attacks on that side's king as the board now
        // stands.
        nodes += perft(depth - 1, ply + 1, other, attackersOf(board, board.kingSquare[other], other));
        restorePosition(board, before);
    }
    return nodes;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    bool divide = false;
    bool chess960 = false;
    // Options come before the depth; after it every argument is a FEN field, "-" included.
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "-h") == 0 || std::strcmp(argv[arg], "--help") == 0) {
            std::printf("Usage: perft [--divide] [--chess960] DEPTH [FEN fields...]\n"
                        "Counts the leaf nodes of the legal move tree DEPTH plies deep (1 to %d) from the\n"
                        "position, the start position when none is given, and prints the position in FEN\n"
                        "(castling rights in X-FEN), the count, the time and the nodes per second.\n"
                        "\n"
                        "  --divide    first print each legal move with the count below it\n"
                        "  --chess960  castling by Chess960 rules: rights in X-FEN or Shredder-FEN (KQkq,\n"
                        "              HAha), castling written as the king taking its own rook (e1h1)\n"
                        "  -h, --help  print this help and exit\n",
                        MaxPly - 1);
            return 0;
        }
        if (std::strcmp(argv[arg], "--divide") == 0) {
            divide = true;
        } else if (std::strcmp(argv[arg], "--chess960") == 0) {
            chess960 = true;
        } else {
            std::fprintf(stderr, "perft: unknown option '%s' (see perft --help)\n", argv[arg]);
            return 2;
        }
    }
    if (arg >= argc) {
        std::fprintf(stderr, "perft: the depth is missing (see perft --help)\n");
        return 2;
    }
    const char* depthText = argv[arg++];
    int depth = 0;
    // Testing the running value before each multiplication stops a long digit string from
    // overflowing the int. Any other character resets the depth to 0, which the range check below
    // rejects: "12x" goes 1, 12, then 0. An empty argument also leaves 0.
    for (const char* c = depthText; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || depth >= MaxPly) {
            depth = 0;
            break;
        }
        depth = depth * 10 + (*c - '0');
    }
    if (depth < 1 || depth >= MaxPly) {
        std::fprintf(stderr, "perft: the depth must be a whole number from 1 to %d, not '%s'\n", MaxPly - 1, depthText);
        return 2;
    }
    // Joining with single spaces lets the FEN come as separate arguments or as one quoted string.
    std::string fen;
    for (; arg < argc; ++arg) {
        if (!fen.empty()) fen += ' ';
        fen += argv[arg];
    }
    buildStaticTables();
    setPosition(board, fen.empty() ? StartPositionFen : fen.c_str(), chess960 ? Chess960Castling : StandardCastling);
    if (!positionIsPlayable(board)) {
        std::fprintf(stderr, "perft: position cannot be played\n");
        return 2;
    }
    char written[FenTextSize];
    std::printf("FEN: %s\n", writeFen(board, written));

    // The clock starts once setup and the FEN line are done; with --divide the time also includes
    // printing the moves.
    const auto start = std::chrono::steady_clock::now();
    const int side = board.sideToMove;
    std::uint64_t nodes = 0;
    if (divide) {
        int count = 0;
        generateMoves(board, checkersOf(board, side), side, moveStack[0], count);
        for (int i = 0; i < count; ++i) {
            const Move m = moveStack[0][i];
            // At depth 1 the root move is itself a leaf, so it counts as 1 and perft is not called
            // with depth 0.
            std::uint64_t n = 1;
            if (depth > 1) {
                const MoveUndo saved = savedState(board);
                makeMove(board, m, side);
                // The count starts at ply 1 because row 0 still holds the root moves being looped
                // over.
                n = perft(depth - 1, 1, side ^ 1, checkersOf(board, side ^ 1));
                // The move is taken back before its text is written, so moveTextOn gets the
                // position the move is played from.
                takeBack(board, m, side, saved);
            }
            // Room for five characters and the terminating null, as in the promotion e7e8q.
            char text[6];
            std::printf("%s %llu\n", moveTextOn(board, m, chess960 ? CastleAsKingTakesRook : CastleAsKingMove, text),
                        static_cast<unsigned long long>(n));
            nodes += n;
        }
    } else {
        nodes = perft(depth, 0, side, checkersOf(board, side));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Nodes: %llu\n", static_cast<unsigned long long>(nodes));
    std::printf("Time: %.0f ms\n", seconds * 1000.0);
    // A run too short for the clock to measure prints 0 instead of dividing by zero.
    std::printf("NPS: %.0f\n", seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
    return 0;
}
