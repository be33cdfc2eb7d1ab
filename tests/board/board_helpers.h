// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the board and move tests: square names, sets written as text, move lists as
// coordinate text, slow square-by-square references for the table lookups, a from-scratch
// recount of everything make move keeps up incrementally, and a check that a board is unchanged.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "moves/setup.h"

namespace boardtest {

// The position the board, move and evaluation tests set up and examine, and the move lists they
// generate into, one per ply.
inline BoardState board;
inline Move moveStack[MaxPly][MaxMoves];
inline int moveCount[MaxPly];

inline Square squareAt(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// "a1 c3 h8" as a set; the empty text is the empty set.
inline Bitboard squaresOf(const char* names) {
    Bitboard set = 0;
    for (const char* c = names; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'h' && c[1] >= '1' && c[1] <= '8') {
            set |= Bitboard{1} << squareAt(c);
            ++c;
        }
    }
    return set;
}

inline std::string squareName(Square s) {
    return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

// Ascending square names, for readable failure messages.
inline std::string squareNames(Bitboard set) {
    std::string text;
    for (Square s = 0; s < 64; ++s) {
        if ((set >> s) & 1) {
            if (!text.empty()) text += ' ';
            text += squareName(s);
        }
    }
    return text;
}

inline std::string moveName(Move m) {
    char text[6];
    return moveText(m, text);
}

inline std::vector<std::string> moveNames(int ply) {
    std::vector<std::string> names;
    for (int i = 0; i < moveCount[ply]; ++i) names.push_back(moveName(moveStack[ply][i]));
    return names;
}

// Generates the moves of the side to move into row ply and returns the generator's result.
inline int generateForSideToMove(int ply = 0) {
    return generateMoves(board, checkersOf(board, board.sideToMove), board.sideToMove, moveStack[ply], moveCount[ply]);
}
inline int generateCapturesForSideToMove(int ply = 0) {
    return generateCaptures(board, checkersOf(board, board.sideToMove), board.sideToMove, moveStack[ply],
                            moveCount[ply]);
}

// The generated move of row ply with this coordinate text, or 0.
inline Move findMove(int ply, const std::string& name) {
    for (int i = 0; i < moveCount[ply]; ++i) {
        if (moveName(moveStack[ply][i]) == name) return moveStack[ply][i];
    }
    return 0;
}

using SavedFields = MoveUndo;
inline SavedFields saveFields() { return savedState(board); }
inline void restoreFields(const SavedFields& saved) { restoreState(board, saved); }

// Plays space-separated coordinate moves from the current position as a game would: generate,
// pick, make, hand the move over. Returns the first move text that was not generated, or "".
inline std::string playMoves(const std::string& moves) {
    std::size_t at = 0;
    while (at < moves.size()) {
        std::size_t end = moves.find(' ', at);
        if (end == std::string::npos) end = moves.size();
        const std::string name = moves.substr(at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        generateForSideToMove(0);
        const Move m = findMove(0, name);
        if (m == 0) return name;
        makeMove(board, m, board.sideToMove);
        board.sideToMove ^= 1;
    }
    return "";
}

// Square-by-square walk along one line direction: every square up to and including the first
// occupied one, in both directions.
inline constexpr int lineSteps[4][2][2] = {
    {{1, 0}, {-1, 0}}, {{0, 1}, {0, -1}}, {{1, 1}, {-1, -1}}, {{-1, 1}, {1, -1}}};

inline Bitboard walkLine(int dir, Square s, Bitboard occ, Bitboard* secondBlockers = nullptr) {
    Bitboard reached = 0;
    if (secondBlockers != nullptr) *secondBlockers = 0;
    for (const auto& step : lineSteps[dir]) {
        int f = fileOf(s) + step[0];
        int r = rankOf(s) + step[1];
        int blockers = 0;
        for (; f >= 0 && f <= 7 && r >= 0 && r <= 7; f += step[0], r += step[1]) {
            const Bitboard bit = Bitboard{1} << (8 * r + f);
            if (blockers == 0) reached |= bit;
            if (occ & bit) {
                ++blockers;
                if (blockers == 2) {
                    if (secondBlockers != nullptr) *secondBlockers |= bit;
                    break;
                }
            }
        }
    }
    return reached;
}

// Every piece of side bySide that attacks sq (king included), found square by square.
inline Bitboard slowAttackers(Square sq, int bySide) {
    const Bitboard occ = occupancy(board);
    const Bitboard own = board.sideBoards[bySide];
    Bitboard found = 0;
    for (Square t = 0; t < 64; ++t) {
        const Bitboard bit = Bitboard{1} << t;
        if ((own & bit) == 0 || t == sq) continue;
        const int df = fileOf(sq) - fileOf(t);
        const int dr = rankOf(sq) - rankOf(t);
        const int adf = df < 0 ? -df : df;
        const int adr = dr < 0 ? -dr : dr;
        bool hits = false;
        if (board.kindBoards[Pawn] & bit) {
            hits = adf == 1 && dr == (bySide == White ? 1 : -1);
        } else if (board.kindBoards[Knight] & bit) {
            hits = (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
        } else if (board.kindBoards[King] & bit) {
            hits = adf <= 1 && adr <= 1;
        } else {
            const bool straight = df == 0 || dr == 0;
            const bool diagonal = adf == adr;
            const bool moves = (board.kindBoards[Queen] & bit) ? (straight || diagonal)
                               : (board.kindBoards[Rook] & bit) ? straight
                                                                : diagonal;
            if (moves) {
                const int sf = df > 0 ? 1 : df < 0 ? -1 : 0;
                const int sr = dr > 0 ? 1 : dr < 0 ? -1 : 0;
                hits = true;
                for (Square u = t + sf + 8 * sr; u != sq; u += sf + 8 * sr) {
                    if (occ & (Bitboard{1} << u)) {
                        hits = false;
                        break;
                    }
                }
            }
        }
        if (hits) found |= bit;
    }
    return found;
}

// Empty when the position record agrees with a recount from its bitboards; otherwise what is
// wrong.
inline std::string consistencyFault() {
    std::string fault;
    Bitboard all = 0;
    for (int k = 1; k <= 7; ++k) {
        if (all & board.kindBoards[k]) fault += "kind boards overlap; ";
        all |= board.kindBoards[k];
    }
    if (board.kindBoards[NoPiece] | board.kindBoards[EnPassant]) fault += "kind 0 or 4 occupied; ";
    if (board.sideBoards[White] & board.sideBoards[Black]) fault += "side boards overlap; ";
    if (all != (board.sideBoards[White] | board.sideBoards[Black])) fault += "kinds and sides disagree; ";
    std::uint64_t key = 0;
    int material = 0;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard bit = Bitboard{1} << s;
        for (int side = White; side <= Black; ++side) {
            if ((board.sideBoards[side] & bit) == 0) continue;
            for (int k = 0; k < 8; ++k) {
                if ((board.kindBoards[k] & bit) == 0) continue;
                key ^= zobristKeys[pieceKeyIndex(side, k, s)];
                material += side == White ? pieceValue[k] : -pieceValue[k];
            }
        }
    }
    if (key != board.positionKey) fault += "position key differs from recount; ";
    if (material != board.materialBalance) fault += "material differs from recount; ";
    for (int side = White; side <= Black; ++side) {
        const Bitboard kings = board.kindBoards[King] & board.sideBoards[side];
        if (kings != Bitboard{1} << board.kingSquare[side]) fault += "king square wrong; ";
    }
    return fault;
}

// Empty when the two records are identical in every field; otherwise the fields that differ.
inline std::string boardDifference(const BoardState& a, const BoardState& b) {
    std::string diff;
    for (int k = 0; k < 8; ++k) {
        if (a.kindBoards[k] != b.kindBoards[k]) diff += "kindBoards[" + std::to_string(k) + "] ";
    }
    for (int s = 0; s < 2; ++s) {
        if (a.sideBoards[s] != b.sideBoards[s]) diff += "sideBoards[" + std::to_string(s) + "] ";
        if (a.kingSquare[s] != b.kingSquare[s]) diff += "kingSquare[" + std::to_string(s) + "] ";
    }
    if (a.sideToMove != b.sideToMove) diff += "sideToMove ";
    if (a.stateFlags != b.stateFlags) diff += "stateFlags ";
    if (a.plyClock != b.plyClock) diff += "plyClock ";
    if (a.positionKey != b.positionKey) diff += "positionKey ";
    if (a.materialBalance != b.materialBalance) diff += "materialBalance ";
    for (int i = 0; i < KeyHistorySize; ++i) {
        if (a.keyHistory[i] != b.keyHistory[i]) {
            diff += "keyHistory[" + std::to_string(i) + "] ";
            break;
        }
    }
    return diff;
}

// A small fixed-seed generator so that random walks are the same on every run.
struct Walk {
    std::uint64_t state;
    unsigned next(unsigned bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state >> 33) % bound);
    }
};

// The six standard perft positions.
inline constexpr const char* StandardPositions[6] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Expects the board's pieces, side to move, state, clock, key and material to be what they were.
inline void expectSameBoard(const BoardState& now, const BoardState& was, const std::string& where) {
    for (int k = 0; k < 8; ++k) EXPECT_EQ(now.kindBoards[k], was.kindBoards[k]) << where << " kind " << k;
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(now.sideBoards[side], was.sideBoards[side]) << where << " side " << side;
        EXPECT_EQ(now.kingSquare[side], was.kingSquare[side]) << where << " side " << side;
    }
    EXPECT_EQ(now.sideToMove, was.sideToMove) << where;
    EXPECT_EQ(now.stateFlags, was.stateFlags) << where;
    EXPECT_EQ(now.plyClock, was.plyClock) << where;
    EXPECT_EQ(now.positionKey, was.positionKey) << where;
    EXPECT_EQ(now.materialBalance, was.materialBalance) << where;
}

}  // namespace boardtest
