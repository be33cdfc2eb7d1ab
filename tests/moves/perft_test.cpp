// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;
using boardtest::moveCount;
using boardtest::moveStack;

// Leaf count of the legal move tree, making and taking back moves as the search does; the last
// ply counts the generated list, or with countLeaves asks countMoves instead.
std::uint64_t perft(int depth, int ply, int side, bool countLeaves = false) {
    // Depth must be at least 1, as nothing stops the recursion below that. This branch leaves the
    // row for this ply unwritten.
    if (depth == 1 && countLeaves) return static_cast<std::uint64_t>(countMoves(board, checkersOf(board, side), side));
    generateMoves(board, checkersOf(board, side), side, moveStack[ply], moveCount[ply]);
    const int count = moveCount[ply];
    // The generated moves are already legal, so the length of the list is the leaf count and the
    // last ply need not be made on the board.
    if (depth == 1) return static_cast<std::uint64_t>(count);
    std::uint64_t nodes = 0;
    for (int i = 0; i < count; ++i) {
        const Move m = moveStack[ply][i];
        const boardtest::SavedFields saved = boardtest::saveFields();
        makeMove(board, m, side);
        // Each level fills its own row, so row ply is still intact when the loop goes on. The side
        // travels as a parameter, and sideToMove keeps its value from the root.
        nodes += perft(depth - 1, ply + 1, side ^ 1, countLeaves);
        // The second makeMove returns the pieces and restoreFields the rest, in that order, since
        // makeMove changes those fields too.
        makeMove(board, m, side);
        boardtest::restoreFields(saved);
    }
    return nodes;
}

TEST(Perft, StandardPositions) {
    struct Case {
        int position;
        std::vector<std::uint64_t> counts;  // depth 1, 2, ...
    };
    const std::vector<Case> cases = {
        {0, {20, 400, 8902, 197281, 4865609}},
        {1, {48, 2039, 97862, 4085603}},
        {2, {14, 191, 2812, 43238, 674624}},
        {3, {6, 264, 9467, 422333}},
        {4, {44, 1486, 62379, 2103487}},
        {5, {46, 2079, 89890, 3894594}},
    };
    for (const Case& c : cases) {
        const char* fen = boardtest::StandardPositions[c.position];
        for (std::size_t d = 0; d < c.counts.size(); ++d) {
            // Each depth starts from a fresh position, so a board left wrong by one depth cannot
            // spoil the next.
            setPosition(board, fen);
            const BoardState before = board;
            const int depth = static_cast<int>(d) + 1;
            EXPECT_EQ(perft(depth, 0, board.sideToMove), c.counts[d]) << fen << " depth " << depth;
            // Catches a move that is not fully undone even when the count happens to be right, and
            // shows that the second count starts from the same board.
            EXPECT_EQ(boardtest::boardDifference(board, before), "") << fen;
            EXPECT_EQ(perft(depth, 0, board.sideToMove, true), c.counts[d]) << fen << " counted, depth " << depth;
            EXPECT_EQ(boardtest::boardDifference(board, before), "") << fen;
        }
    }
}

// Mirrored positions (colours and ranks swapped) must give the same counts, which exercises
// Black's side of every rule as hard as White's.
std::string mirrored(const std::string& fen) {
    std::string placement = fen.substr(0, fen.find(' '));
    std::vector<std::string> ranks;
    for (std::size_t at = 0;;) {
        const std::size_t slash = placement.find('/', at);
        // For the last rank slash is npos, and npos - at is still longer than the text, so substr
        // takes what is left.
        ranks.push_back(placement.substr(at, slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string out;
    // The ranks are written from last to first, which turns the board over while the files stay
    // where they are.
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
        // Upper and lower case letters lie 32 apart, so this swaps the colours. Digits for empty
        // squares pass through unchanged.
        for (char ch : *r) out += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32)
                                  : (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32)
                                                             : ch;
        if (r + 1 != ranks.rend()) out += '/';
    }
    std::istringstream rest(fen.substr(fen.find(' ')));
    std::string side, castling, target;
    rest >> side >> castling >> target;
    out += side == "w" ? " b " : " w ";
    std::string swapped;
    for (char ch : castling) swapped += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32)
                                        : (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32)
                                                                   : ch;
    std::sort(swapped.begin(), swapped.end());  // "KQkq" order is not needed by the reader
    out += swapped + " ";
    // The target's rank is reflected and its file kept: for e3, '1' + '8' - '3' is '6', giving e6.
    // The move counters are not carried over and become 0 1.
    out += target == "-" ? "-" : std::string{target[0], static_cast<char>('1' + '8' - target[1])};
    return out + " 0 1";
}

// The counts are those of StandardPositions for the same position and depth, since swapping
// colours and ranks leaves the shape of the tree unchanged.
TEST(Perft, MirroredPositionsCountTheSame) {
    struct Case {
        int position;
        int depth;
        std::uint64_t count;
    };
    const std::vector<Case> cases = {{1, 3, 97862}, {2, 4, 43238}, {3, 4, 422333}, {4, 3, 62379}, {5, 3, 89890}};
    for (const Case& c : cases) {
        const std::string fen = mirrored(boardtest::StandardPositions[c.position]);
        setPosition(board, fen.c_str());
        // Stops on a mirrored text that does not give a playable position, before a wrong count
        // could be blamed on the generator.
        ASSERT_EQ(positionIsPlayable(board), 1) << fen;
        EXPECT_EQ(perft(c.depth, 0, board.sideToMove), c.count) << fen;
        EXPECT_EQ(perft(c.depth, 0, board.sideToMove, true), c.count) << fen << " counted";
    }
}

// Chess960 castling: king and rook side by side, a king or a rook that does not move, king and rook
// swapping squares, a rook that shields its king along the first rank (an enemy rook or queen
// behind it), castling out of check, rooks named by their file, and two positions of 960 games.
// Counts from stockfish's perft with UCI_Chess960.
TEST(Perft, Chess960Castling) {
    struct Case {
        const char* fen;
        std::vector<std::uint64_t> counts;  // depth 1, 2, ...
    };
    // In the row with rR1K4, castling would bring the king to c1 and the rook to d1, leaving b1
    // empty and the king open to the rook on a1. It is refused, so depth 1 counts 7: five king
    // steps and the rook's moves to a1 and c1.
    const std::vector<Case> cases = {
        {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", {24, 576, 13542}},
        {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1", {24, 576, 13518}},
        {"1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1", {12, 113, 1607, 23001}},
        {"4kr2/8/8/8/8/8/8/4KR2 w Kk - 0 1", {12, 116, 1701, 24667}},
        {"3rk3/8/8/8/8/8/8/3RK3 w Qq - 0 1", {13, 142, 2132, 31423}},
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", {14, 63, 1128, 6659}},
        {"5kr1/8/8/8/8/8/8/5KR1 w Kk - 0 1", {11, 93, 1334, 19312}},
        {"4k3/8/8/8/8/8/8/rR1K4 w Q - 0 1", {7, 84, 1190, 18483}},
        {"rR1k4/8/8/8/8/8/8/4K3 b q - 0 1", {4, 62, 928, 14780}},
        {"4k3/8/8/8/8/8/8/qR1K3R w QK - 0 1", {18, 308, 6403}},
        {"1r2k3/8/8/8/8/8/8/RK5R w KQ - 0 1", {3, 45, 972, 15298}},
        {"r1r1k3/8/8/8/8/8/8/R1R1K3 w Cc - 0 1", {22, 403, 9179}},
        {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w BDbd - 0 1", {22, 484, 10720}},
        {"2r1kr2/8/8/8/8/8/8/2R1KR1q w KQkq - 0 1", {15, 495, 8495}},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", {21, 528, 12189}},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", {21, 807, 18002}},
    };
    for (const Case& c : cases) {
        // Each position is also run mirrored against the same counts, so Black's castling is
        // tested from the same table.
        for (const std::string& fen : {std::string(c.fen), mirrored(c.fen)}) {
            setPosition(board, fen.c_str(), Chess960Castling);
            ASSERT_EQ(positionIsPlayable(board), 1) << fen;
            // The position is set once for all depths, so each count relies on the one before
            // having restored the board; the comparison after the loop confirms it.
            const BoardState before = board;
            for (std::size_t d = 0; d < c.counts.size(); ++d) {
                const int depth = static_cast<int>(d) + 1;
                EXPECT_EQ(perft(depth, 0, board.sideToMove), c.counts[d]) << fen << " depth " << depth;
                EXPECT_EQ(perft(depth, 0, board.sideToMove, true), c.counts[d]) << fen << " counted, depth " << depth;
            }
            EXPECT_EQ(boardtest::boardDifference(board, before), "") << fen;
        }
    }
}

}  // namespace
