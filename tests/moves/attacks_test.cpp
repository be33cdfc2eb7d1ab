// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moves/attacks.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;
using boardtest::moveCount;
using boardtest::moveStack;

using boardtest::squareAt;
using boardtest::squareName;
using boardtest::squareNames;
using boardtest::squaresOf;

// The lowest square of a non-empty set, bit by bit.
Square plainLowestSquare(Bitboard b) {
    // Bit 0 is a1 and bit 63 is h8, so the first set bit met on the way up is the lowest square.
    // The scan ends only at a set bit; an empty set would send the shift past bit 63, which is why
    // callers must pass at least one square.
    Square s = 0;
    while (((b >> s) & 1) == 0) ++s;
    return s;
}

// The rows cover single squares, neighbours and both corners; the random sets are then measured
// against plainLowestSquare, which does not call lowestSquare.
TEST(LowestSquare, AgreesWithABitByBitScan) {
    struct Case {
        const char* squares;
        const char* lowest;
    };
    const std::vector<Case> cases = {
        {"h8", "h8"}, {"c3 a6", "c3"}, {"a1 h8", "a1"}, {"h2", "h2"}, {"a3 h8", "a3"},
        {"h4 a5", "h4"}, {"a5", "a5"}, {"h6 h7", "h6"}, {"a7 b7", "a7"},
    };
    for (const Case& c : cases) EXPECT_EQ(squareName(lowestSquare(squaresOf(c.squares))), c.lowest) << c.squares;
    boardtest::Walk walk{12345};
    for (int i = 0; i < 20000; ++i) {
        // Sparse and dense sets, so that the lowest square falls in every part of the board.
        Bitboard b = 0;
        // The bound n is drawn once, in the initialiser, and lies between 1 and 6. At least one
        // bit is therefore set, as plainLowestSquare needs; drawing a square twice merely leaves
        // fewer than n bits.
        for (int j = 0, n = 1 + static_cast<int>(walk.next(6)); j < n; ++j) b |= Bitboard{1} << walk.next(64);
        // Fills every square from a drawn one up to h8. A draw of 60 sets e8 to h8: a lowest
        // square below e8 stays as it was, and any other becomes e8.
        if (walk.next(2)) b |= ~Bitboard{0} << walk.next(64);
        ASSERT_EQ(lowestSquare(b), plainLowestSquare(b)) << std::hex << b;
    }
}

// popLowestSquare returns a square and also takes it out of the set passed to it, so the loop
// drains b while set keeps the original for the final comparison.
TEST(LowestSquare, PoppingVisitsEverySquareInAscendingOrder) {
    const std::vector<const char*> sets = {"a1", "h8", "a1 h8", "c3 a6 e4 h1 b8", "a1 b1 c1 d1 e1 f1 g1 h1 a8 h8"};
    for (const char* names : sets) {
        const Bitboard set = squaresOf(names);
        Bitboard b = set;
        Bitboard seen = 0;
        // One below a1, so that a first square of 0 still counts as ascending.
        Square previous = -1;
        while (b != 0) {
            const Square s = popLowestSquare(b);
            EXPECT_GT(s, previous) << names;
            EXPECT_EQ(b & squareBit[s], 0u) << names;
            seen |= squareBit[s];
            previous = s;
        }
        // Equality catches both a skipped square and one that was never in the set.
        EXPECT_EQ(seen, set) << names;
    }
}

// An attack set runs outwards in both directions up to and including the first piece, whichever
// side owns it, since the lookup is given occupancy only. The x-ray set concerns what lies beyond
// that piece: with c1 and f1 occupied, a1 attacks b1 and c1 along the rank, and f1 appears in the
// x-ray.
TEST(LineLookups, AttackAndXraySets) {
    struct Case {
        int dir;
        const char* square;
        const char* occupied;
        const char* attacks;
        const char* xrayOnPieces;  // the x-ray set where it meets real pieces
    };
    // The two rows for e4 with blockers on e2 and e7 differ only in whether e4 itself is occupied,
    // and expect the same answer: a piece on the queried square must not change that square's own
    // lines.
    const std::vector<Case> cases = {
        {Rank, "a1", "a1", "b1 c1 d1 e1 f1 g1 h1", ""},
        {Rank, "a1", "a1 d1", "b1 c1 d1", ""},
        {Rank, "a1", "a1 c1 f1", "b1 c1", "f1"},
        {File, "e4", "e2 e4 e7", "e2 e3 e5 e6 e7", ""},
        {File, "e4", "e2 e7", "e2 e3 e5 e6 e7", ""},
        {File, "e4", "e1 e2 e7 e8", "e2 e3 e5 e6 e7", "e1 e8"},
        {Diagonal, "d4", "b2 a1 f6 h8", "b2 c3 e5 f6", "a1 h8"},
        {AntiDiagonal, "d4", "c5 a7 g1", "c5 e3 f2 g1", "a7"},
        {AntiDiagonal, "h1", "", "g2 f3 e4 d5 c6 b7 a8", ""},
    };
    for (const Case& c : cases) {
        const Square s = squareAt(c.square);
        const Bitboard occ = squaresOf(c.occupied);
        // The expected names go through squaresOf and back, so the order in which a row lists its
        // squares does not matter.
        EXPECT_EQ(squareNames(lineAttack(c.dir, s, occ)), squareNames(squaresOf(c.attacks))) << c.square << c.occupied;
        // The mask with occ is needed because the raw x-ray may also name an empty edge square; a
        // caller that wants real pieces has to mask it likewise.
        EXPECT_EQ(squareNames(lineXray(c.dir, s, occ) & occ), squareNames(squaresOf(c.xrayOnPieces)))
            << c.square << c.occupied;
    }
    // The rank x-ray behind c1 reports the unencoded edge square h1 even when it is empty.
    EXPECT_EQ(squareNames(lineXray(Rank, squareAt("a1"), squaresOf("a1 c1"))), "h1");
}

// Checks the combined lookups: a rook's set must be the union of the rank and file walks, a
// bishop's the union of the two diagonal walks.
TEST(LineLookups, RookAndBishopAttacksMatchARayWalkOnBusyBoards) {
    boardtest::Walk walk{777};
    for (int i = 0; i < 4000; ++i) {
        Bitboard occ = 0;
        // Up to 39 draws, repeats allowed, so boards range from empty to crowded. The queried
        // square is drawn separately and may or may not be occupied.
        for (int j = 0, n = static_cast<int>(walk.next(40)); j < n; ++j) occ |= Bitboard{1} << walk.next(64);
        const Square s = static_cast<Square>(walk.next(64));
        using boardtest::walkLine;
        ASSERT_EQ(rookAttacks(s, occ), walkLine(Rank, s, occ) | walkLine(File, s, occ))
            << squareName(s) << " " << squareNames(occ);
        ASSERT_EQ(bishopAttacks(s, occ), walkLine(Diagonal, s, occ) | walkLine(AntiDiagonal, s, occ))
            << squareName(s) << " " << squareNames(occ);
    }
}

// Every occupancy of every line, the square itself occupied or not and with pieces off the line,
// so that no two occupancies that the compact patterns fold together can answer differently: the
// attacks are the ray walk's, the x-rays where they meet pieces the line tables'.
TEST(LineLookups, EveryLineOccupancyMatchesTheRayWalk) {
    using boardtest::walkLine;
    // Relies on Rank to AntiDiagonal being consecutive values, which also serve as the first index
    // of lineXrays.
    for (int dir = Rank; dir <= AntiDiagonal; ++dir) {
        for (Square s = 0; s < 64; ++s) {
            // On an empty board the walk reaches both edges. The square itself is added because
            // the walk leaves it out, and the subsets must include those where it is occupied.
            const Bitboard line = walkLine(dir, s, 0) | squareBit[s];
            // A fixed scatter of pieces with those on the line removed. Adding them must not alter
            // the answer, which shows that pieces elsewhere do not leak into the lookup.
            const Bitboard offLine = ~line & 0x5A3C66A55AC3963CULL;
            // Every subset of the line, in the carry-rippler order.
            Bitboard subset = 0;
            // The empty subset is both the first one tried and the sign that the cycle is
            // complete, so the condition has to come after the body.
            do {
                for (const Bitboard occ : {subset, subset | offLine}) {
                    ASSERT_EQ(lineAttack(dir, s, occ), walkLine(dir, s, occ))
                        << dir << " " << squareName(s) << " " << squareNames(occ);
                    // The reference is the table entry itself, read through occupancyIndex. Both
                    // sides are masked with occ, so a difference on empty squares is allowed.
                    ASSERT_EQ(lineXray(dir, s, occ) & occ, lineXrays[dir][s][occupancyIndex(dir, occ, s)] & occ)
                        << dir << " " << squareName(s) << " " << squareNames(occ);
                }
                // Steps to the next subset, relying on unsigned wrap-around. For a line of bits 0
                // and 2 (value 5) the sequence is 0, 1, 4, 5 and then 0 again; a full rank gives
                // 256 subsets.
                subset = (subset - line) & line;
            } while (subset != 0);
        }
    }
}

// Here side is the side being attacked, so the attackers come from the other one. isAttacked must
// return exactly 1 or 0, and because it counts kings while attackersOf does not, a 1 may stand
// beside an empty attacker list.
TEST(AttackQueries, IsAttackedAndAttackersOf) {
    struct Case {
        const char* fen;
        const char* square;
        int side;
        int attacked;
        const char* attackers;
    };
    // Squares are numbered 8 * rank + file, which makes the board's edge a trap for pawns: a black
    // pawn on h2 (15) capturing by minus 7 would land on 8, which is a2, and a white pawn on a7
    // (48) capturing by plus 7 on 55, which is h7. Both rows expect no attack.
    const std::vector<Case> cases = {
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1", White, 1, "d2"},
        {"4k3/8/8/8/8/8/5p2/4K3 w - - 0 1", "e1", White, 1, "f2"},
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1", White, 0, ""},
        // A king attacks but never appears among the attackers.
        {"8/8/8/8/8/8/4k3/4K3 w - - 0 1", "e1", White, 1, ""},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", "e1", White, 1, "f3"},
        {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", "e1", White, 1, "e8"},
        {"4r1k1/8/8/8/4P3/8/8/4K3 w - - 0 1", "e1", White, 0, ""},
        {"4r1k1/8/8/8/4p3/8/8/4K3 w - - 0 1", "e1", White, 0, ""},
        {"6k1/8/8/b7/8/8/8/4K3 w - - 0 1", "e1", White, 1, "a5"},
        {"6k1/8/8/b7/8/8/3N4/4K3 w - - 0 1", "e1", White, 0, ""},
        {"6k1/8/8/8/7q/8/8/4K3 w - - 0 1", "e1", White, 1, "h4"},
        {"6k1/8/8/8/8/8/8/q3K3 w - - 0 1", "e1", White, 1, "a1"},
        // Several attackers at once; a rook behind a rook is not an attacker yet.
        {"4r1k1/4r3/8/8/7b/5n2/3p4/4K3 w - - 0 1", "e1", White, 1, "d2 f3 h4 e7"},
        // Pawns attack forward only, and never around the board's edge.
        {"4k3/8/8/8/8/8/3P4/4K3 b - - 0 1", "e1", Black, 0, ""},
        {"4k3/8/8/8/8/8/3P4/4K3 b - - 0 1", "e3", Black, 1, "d2"},
        {"4k3/8/8/8/8/8/7p/4K3 w - - 0 1", "a2", White, 0, ""},
        {"4k3/8/8/8/8/8/7p/4K3 w - - 0 1", "g1", White, 1, "h2"},
        {"4k3/P7/8/8/8/8/8/4K3 b - - 0 1", "h7", Black, 0, ""},
        {"4k3/P7/8/8/8/8/8/4K3 b - - 0 1", "b8", Black, 1, "a7"},
        // The attacked side's own king blocks a line; squares behind it are not attacked.
        {"6k1/8/8/8/8/8/8/r2K4 w - - 0 1", "e1", White, 0, ""},
        {"6k1/8/8/8/8/8/8/r2K4 w - - 0 1", "c1", White, 1, "a1"},
        // Black's view: White pieces attacking a Black square.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "f3", Black, 1, "g1 e2 g2"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "e4", Black, 0, ""},
    };
    for (const Case& c : cases) {
        // The position goes into the shared board, so it has to be loaded before either query of
        // the row.
        setPosition(board, c.fen);
        const Square s = squareAt(c.square);
        EXPECT_EQ(isAttacked(board, s, c.side), c.attacked) << c.fen << " " << c.square;
        EXPECT_EQ(squareNames(attackersOf(board, s, c.side)), squareNames(squaresOf(c.attackers)))
            << c.fen << " " << c.square;
    }
}

// A piece counts as pinned when it is the only one between the square and an enemy slider that can
// move along that line. A second piece in between, of either colour, cancels the pin.
TEST(AttackQueries, PinnedPieces) {
    struct Case {
        const char* fen;
        const char* square;
        // The side whose sliders pin; the pieces reported belong to the other side.
        int pinnerSide;
        const char* pinned;
    };
    // In the row with four pins, a5 holds d2, e8 holds e2, h4 holds f2 and a1 holds c1. The bishop
    // on f1 stands between the king and the bishop on h1 but is not listed, because a bishop does
    // not move along a rank.
    const std::vector<Case> cases = {
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e1", Black, "e2"},
        {"4r1k1/8/8/8/8/8/4n3/4K3 w - - 0 1", "e1", Black, ""},
        {"4r1k1/8/8/8/8/4B3/4N3/4K3 w - - 0 1", "e1", Black, ""},
        {"6k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e1", Black, ""},  // no pinner behind: only an empty edge
        {"r5k1/8/8/8/R7/8/8/K7 w - - 0 1", "a1", Black, "a4"},
        {"6k1/8/8/b7/8/8/3B4/4K3 w - - 0 1", "e1", Black, "d2"},
        {"6k1/8/8/q7/8/8/3B4/4K3 w - - 0 1", "e1", Black, "d2"},
        {"6k1/8/8/r7/8/8/3B4/4K3 w - - 0 1", "e1", Black, ""},  // a rook does not pin on a diagonal
        {"4b1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e1", Black, ""},  // nor a bishop on a file
        {"6k1/8/8/8/K2P3q/8/8/8 w - - 0 1", "a4", Black, "d4"},
        {"6k1/8/8/8/K2P2pq/8/8/8 w - - 0 1", "a4", Black, ""},
        {"4r1k1/8/8/8/4p3/8/8/4K3 w - - 0 1", "e1", Black, ""},  // the pinner's own piece is not pinned
        // Several pins at once, on all four lines.
        {"4r2k/8/8/q7/7b/8/3BNP2/r1R1KB1b w - - 0 1", "e1", Black, "c1 d2 e2 f2"},
        // Black pieces pinned against the Black king.
        {"4k3/4n3/8/1B6/8/8/8/4R1K1 b - - 0 1", "e8", White, "e7"},
        {"4k3/3n4/8/1B6/8/8/8/4R1K1 b - - 0 1", "e8", White, "d7"},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        EXPECT_EQ(squareNames(pinnedPieces(board, squareAt(c.square), c.pinnerSide)), squareNames(squaresOf(c.pinned)))
            << c.fen;
    }
}

// Each row holds two distinct squares that do share a line; nothing is asked about other pairs. On
// a Diagonal, file and rank rise together (a1 to h8), on an AntiDiagonal one rises as the other
// falls (h1 to a8). The first two rows swap the squares and expect the same line.
TEST(AttackQueries, SharedLine) {
    struct Case {
        const char* a;
        const char* b;
        int line;
    };
    const std::vector<Case> cases = {
        {"a1", "h8", Diagonal}, {"h8", "a1", Diagonal}, {"h1", "a8", AntiDiagonal}, {"e4", "e7", File},
        {"b3", "g3", Rank},     {"e4", "b1", Diagonal}, {"e4", "h1", AntiDiagonal}, {"c5", "c2", File},
        {"h5", "a5", Rank},     {"g2", "h1", AntiDiagonal},
    };
    for (const Case& c : cases) EXPECT_EQ(sharedLine(squareAt(c.a), squareAt(c.b)), c.line) << c.a << c.b;
}

// Pinned pieces found by walking out from the square, for the random positions below.
Bitboard slowPinned(Square sq, int pinnerSide) {
    // The sides are 0 and 1, so xor with 1 gives the opponent.
    const int pinnedSide = pinnerSide ^ 1;
    Bitboard result = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const bool straight = df == 0 || dr == 0;
            // Queens pin in all eight directions, rooks only where file or rank stays fixed,
            // bishops only on the others.
            const Bitboard sliders = board.kindBoards[Queen] | (straight ? board.kindBoards[Rook] : board.kindBoards[Bishop]);
            Square first = -1;
            for (int f = fileOf(sq) + df, r = rankOf(sq) + dr; f >= 0 && f <= 7 && r >= 0 && r <= 7; f += df, r += dr) {
                const Square t = 8 * r + f;
                if ((occupancy(board) & squareBit[t]) == 0) continue;
                // The nearest piece is just remembered, whatever its colour; whether it counts is
                // decided once the next piece on the ray is known.
                if (first < 0) {
                    first = t;
                    continue;
                }
                if ((board.sideBoards[pinnedSide] & squareBit[first]) &&
                    (board.sideBoards[pinnerSide] & sliders & squareBit[t])) {
                    result |= squareBit[first];
                }
                // The second piece settles the ray whether or not it pins, since a slider further
                // out would have two pieces in its way.
                break;
            }
        }
    }
    return result;
}

// Every square is queried for both sides at every ply, occupied squares included, so the lookups
// are also tested where no king stands. Pins are compared for the two king squares only.
TEST(AttackQueries, AgreeWithSquareBySquareReferencesAlongRandomGames) {
    boardtest::Walk walk{2024};
    for (const char* start : boardtest::StandardPositions) {
        for (int game = 0; game < 6; ++game) {
            setPosition(board, start);
            for (int ply = 0; ply < 80; ++ply) {
                for (int side = White; side <= Black; ++side) {
                    for (Square s = 0; s < 64; ++s) {
                        // The full set, kings included, decides isAttacked; kings are taken out
                        // only for the comparison with attackersOf.
                        const Bitboard all = boardtest::slowAttackers(s, side ^ 1);
                        ASSERT_EQ(isAttacked(board, s, side), all != 0 ? 1 : 0)
                            << start << " ply " << ply << " " << squareName(s);
                        ASSERT_EQ(attackersOf(board, s, side), all & ~board.kindBoards[King])
                            << start << " ply " << ply << " " << squareName(s);
                    }
                    const Square k = board.kingSquare[side];
                    ASSERT_EQ(pinnedPieces(board, k, side ^ 1), slowPinned(k, side ^ 1)) << start << " ply " << ply;
                }
                boardtest::generateForSideToMove(0);
                // Mate or stalemate ends the game early, which also keeps walk.next from being
                // given a bound of zero.
                if (moveCount[0] == 0) break;
                makeMove(board, moveStack[0][walk.next(static_cast<unsigned>(moveCount[0]))], board.sideToMove);
                // makeMove leaves the side to move alone, so the caller flips it.
                board.sideToMove ^= 1;
            }
        }
    }
}

// A plain move changes nothing but its two squares: the mover's set loses the origin and gains the
// target with the same kind on it, and the opponent loses at most the target. For such a move
// checkersAfter must give what attackersOf gives once the move is made.
TEST(AttackQueries, CheckersAfterAPlainMoveMatchMakingIt) {
    boardtest::Walk walk{7};
    int plain = 0;
    int other = 0;
    for (const char* start : boardtest::StandardPositions) {
        for (int game = 0; game < 6; ++game) {
            setPosition(board, start);
            for (int ply = 0; ply < 80; ++ply) {
                const int side = board.sideToMove;
                boardtest::generateForSideToMove(1);
                if (moveCount[1] == 0) break;
                PositionCopy before;
                // One copy serves the whole list: each move is tried on the same position and
                // undone from here, so every prediction starts from the board the moves were
                // generated for.
                copyPosition(board, before);
                for (int i = 0; i < moveCount[1]; ++i) {
                    const Move move = moveStack[1][i];
                    // Has to be asked before makeMove, because it answers for a move not yet on
                    // the board.
                    const Bitboard predicted = checkersAfter(board, move, side);
                    const Bitboard fromTo = squareBit[moveFrom(move)] | squareBit[moveTo(move)];
                    const Bitboard mover = board.sideBoards[side];
                    const Bitboard opponent = board.sideBoards[side ^ 1];
                    makeMove(board, move, side);
                    // Each special move breaks one of the three conditions. Castling also moves a
                    // rook, so the mover's set changes on four squares; a promotion leaves no pawn
                    // on the target; an en-passant capture such as e5 takes d6 removes the
                    // opponent's pawn from d5, which is not the target.
                    const bool onlyTwoSquares = board.sideBoards[side] == (mover ^ fromTo) &&
                                                (board.kindBoards[movePiece(move)] & squareBit[moveTo(move)]) != 0 &&
                                                (opponent & ~board.sideBoards[side ^ 1] & ~squareBit[moveTo(move)]) == 0;
                    const std::string where = std::string(start) + " ply " + std::to_string(ply) + " move " +
                                              squareName(moveFrom(move)) + squareName(moveTo(move));
                    // Tests plainMove in both directions: it must accept each move that changes
                    // two squares only and refuse all others.
                    ASSERT_EQ(plainMove(move) != 0, onlyTwoSquares) << where;
                    if (onlyTwoSquares) {
                        ++plain;
                        ASSERT_EQ(predicted, attackersOf(board, board.kingSquare[side ^ 1], side ^ 1)) << where;
                    } else {
                        ++other;
                    }
                    restorePosition(board, before);
                }
                // The list still fits, since the last restorePosition brought back the position it
                // was generated for.
                makeMove(board, moveStack[1][walk.next(static_cast<unsigned>(moveCount[1]))], side);
                board.sideToMove ^= 1;
            }
        }
    }
    // Both counters must have moved, or one side of the branch above would have passed without
    // ever being exercised.
    EXPECT_GT(plain, 0);
    EXPECT_GT(other, 0) << "the walk met no castling, en-passant capture or promotion";
}

}  // namespace
