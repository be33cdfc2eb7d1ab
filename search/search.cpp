// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/search.h"

#include "board/position.h"
#include "eval/evaluate.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "platform/platform.h"
#include "search/draws.h"
#include "search/hashtable.h"
#include "search/ordering.h"
#include "search/quiescence.h"
#include "search/score.h"

SearchState searchState;

namespace {

constexpr int KillerOrderKey = 9900000;
// Nodes between two looks at the clock and the caller's poll, as a mask of the node count's low
// bits. The fuzz targets, whose input is a file and so always pending, build with a smaller one.
#ifndef KESTROVE_POLL_MASK
#define KESTROVE_POLL_MASK 0xFFFF
#endif
constexpr int PollInterval = KESTROVE_POLL_MASK;

// Counts the changes to searchState.historyCounts, so that a node knows when its cached ordering keys are stale.
unsigned historyVersion = 0;

int limitsOrCallerSayStop() {
    const std::uint64_t elapsed = currentTimeMs() - searchState.searchStartMs;
    if (elapsed > searchState.hardLimitMs) return 1;
    if (elapsed > searchState.softLimitMs && !searchState.scoreDropped) return 1;
    return searchState.stopPoll != nullptr && searchState.stopPoll(searchState.stopContext) ? 1 : 0;
}

// Counts a node entered and says whether the search has to stop there.
inline int enterNodeStops() {
    ++searchState.nodeCount;
    if (((searchState.nodeCount & PollInterval) == 0 && limitsOrCallerSayStop()) ||
        searchState.nodeCount + searchState.quiescenceNodeCount >= searchState.nodeLimit) {
        searchState.searchStopped = 1;
        return 1;
    }
    return searchState.searchStopped;
}

// What leafScoreWithoutMove returns for a child that has to be searched.
constexpr int LeafUndecided = -MateScore - 1;

// A child at depth 0 whose material, even with the move's capture, lies LazyMargin or more below
// the window returns at its material test, unless it is in check, drawn or at the last ply. Its
// score is then known without making the move: this returns it (from the parent's side) after
// counting the child and stopping as entering it would, or LeafUndecided. For plain moves from the
// legal list searched with the null window (alpha, alpha + 1).
int leafScoreWithoutMove(Move move, int side, int ply, int alpha) {
    if (ply + 1 == MaxSearchPly - 1 || !plainMove(move) ||
        sideMaterial(side) + pieceValue[moveCaptured(move)] + LazyMargin > alpha || checkersAfter(move, side) != 0) {
        return LeafUndecided;
    }
    searchState.pvLength[ply + 1] = ply + 1;
    if (enterNodeStops() || drawnInTreeAfter(move, side)) return 0;
    return alpha;
}

// A child at depth 0, entered as search would enter it but without search's frame: most nodes
// are such children, and most of them return at the material test.
int searchHorizon(Bitboard checkers, int side, int ply, int alpha, int beta) {
    searchState.pvLength[ply] = ply;
    if (ply == MaxSearchPly - 1) return staticScore(side);
    if (enterNodeStops()) return 0;
    if (drawnInTree(searchKeyFor(side))) return 0;
    return quiescenceBody(checkers, side, ply, alpha, beta);
}

// search for a child, which is never the root.
inline int searchChild(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode) {
    if (depth == 0) return searchHorizon(checkers, side, ply, alpha, beta);
    return search(checkers, side, depth, ply, alpha, beta, pvNode, 1);
}

}  // namespace

int tableMoveFits(Move move, int side, Bitboard checkers) {
    if ((move >> 22) != 0 || moveSide(move) != side) return 0;
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);
    const int promotion = movePromotion(move);
    const Bitboard own = board.sideBoards[side];
    const Bitboard enemy = board.sideBoards[side ^ 1];
    const Bitboard occ = own | enemy;
    const Bitboard toBit = squareBit[to];
    if (piece == NoPiece || piece == EnPassant || (own & board.kindBoards[piece] & squareBit[from]) == 0) return 0;

    if (captured == NoPiece) {
        if (occ & toBit) return 0;
    } else if (captured == EnPassant) {
        const Square victim = (from & 0x38) | (to & 7);
        if (piece != Pawn || to == 0 || to != (board.stateFlags & EnPassantBits) ||
            (enemy & board.kindBoards[Pawn] & squareBit[victim]) == 0) {
            return 0;
        }
    } else if (captured == King || (enemy & board.kindBoards[captured] & toBit) == 0) {
        return 0;
    }

    if (piece == Pawn) {
        const int lastRank = side == White ? 7 : 0;
        if ((rankOf(to) == lastRank) != (promotion != 0)) return 0;
        if (promotion != 0 && promotion != Knight && promotion != Bishop && promotion != Rook && promotion != Queen) {
            return 0;
        }
        if (captured != NoPiece) return (pawnCaptures[side][from] & toBit) != 0;
        if (pawnPush[side][from] == toBit) return 1;
        const int startRank = side == White ? 1 : 6;
        const Square passed = side == White ? from + 8 : from - 8;
        return rankOf(from) == startRank && to == (side == White ? from + 16 : from - 16) &&
               (occ & squareBit[passed]) == 0;
    }
    if (promotion != 0) return 0;

    switch (piece) {
        case Knight: return (knightSteps[from] & toBit) != 0;
        case Bishop: return (bishopAttacks(from, occ) & toBit) != 0;
        case Rook: return (rookAttacks(from, occ) & toBit) != 0;
        case Queen: return ((rookAttacks(from, occ) | bishopAttacks(from, occ)) & toBit) != 0;
        default: break;
    }
    if (kingSteps[from] & toBit) return 1;
    // Castling: the right implies king and rook at home; the path must be empty and safe.
    const Square home = side == White ? 4 : 60;
    if (from != home || checkers != 0 || captured != NoPiece) return 0;
    const int kingSide = to == home + 2;
    if (!kingSide && to != home - 2) return 0;
    const int right = (kingSide ? WhiteKingSide : WhiteQueenSide) << side;
    if ((board.stateFlags & right) == 0) return 0;
    const Square rookSquare = kingSide ? home + 3 : home - 4;
    if ((own & board.kindBoards[Rook] & squareBit[rookSquare]) == 0) return 0;
    const Square passedSquare = kingSide ? home + 1 : home - 1;
    const Bitboard between = kingSide ? (squareBit[home + 1] | squareBit[home + 2])
                                      : (squareBit[home - 1] | squareBit[home - 2] | squareBit[home - 3]);
    if (occ & between) return 0;
    return !isAttacked(passedSquare, side) && !isAttacked(to, side);
}

void clearSearchMemory() {
    for (int& k : searchState.killerMoves) k = 0;
    for (int& h : searchState.historyCounts) h = 0;
}

void advanceSearchMemory() {
    // Entry i takes entry i + 1; the last slot keeps its value.
    for (int i = 0; i + 1 < KillerSlots; ++i) searchState.killerMoves[i] = searchState.killerMoves[i + 1];
    for (int& h : searchState.historyCounts) h = 0;
}

int search(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed) {
    searchState.pvLength[ply] = ply;
    if (ply == MaxSearchPly - 1) return staticScore(side);

    if (enterNodeStops()) return 0;

    const std::uint64_t key = searchKeyFor(side);
    if (ply > 0 && drawnInTree(key)) return 0;
    if (depth == 0) return quiescenceBody(checkers, side, ply, alpha, beta);

    board.keyHistory[plyIndexOf(board.plyClock)] = key;
    const int other = side ^ 1;

    const std::uint64_t bkey = boundKey(side, depth);
    switch (probeBound(bkey, alpha, beta)) {
        case BoundCutAlpha: return alpha;
        case BoundCutBeta: return beta;
        case BoundNoNull: nullAllowed = 0; break;
        case BoundMiss: break;
    }

    // The slots of the children searched first: the pass's and the table move's. Both are probed
    // soon, and the null search and the table move come before any generation fetches slots.
    Move peekedMove = 0;
    if (depth > 1) {
        const int passedFlags = board.stateFlags & CastlingBits;
        if (!pvNode && checkers == 0 && nullAllowed) {
            prefetchBound(board.positionKey ^ zobristKeys[stateKeyIndex(White, passedFlags)] ^
                          zobristKeys[depthKeyIndex(other, depth / 2 - 1)]);
            prefetchMove(board.positionKey ^ zobristKeys[stateKeyIndex(other, passedFlags)]);
        }
        peekedMove = probeMove(key);
        if (peekedMove != 0 && tableMoveFits(peekedMove, side, checkers)) {
            const KeysAfterMove after = keysAfterMove(peekedMove, side);
            prefetchBound(after.positionKey ^ zobristKeys[stateKeyIndex(White, after.stateFlags)] ^
                          zobristKeys[depthKeyIndex(other, depth - 1)]);
            prefetchMove(after.positionKey ^ zobristKeys[stateKeyIndex(other, after.stateFlags)]);
        } else {
            peekedMove = 0;
        }
    }

    PositionCopy before;
    copyPosition(before);

    if (!pvNode && checkers == 0 && nullAllowed && depth > 1) {
        // Passing is only safe to trust with enough free pieces to avoid zugzwang.
        const Bitboard free =
            board.sideBoards[side] & ~board.kindBoards[Pawn] & ~pinnedPieces(board.kingSquare[side], other);
        if (popCount(free) > 2) {
            board.plyClock += PlyClockStep;
            board.stateFlags &= CastlingBits;
            const int passDepth = depth / 2 - 1;
            const int r = passDepth == 0 ? searchHorizon(0, other, ply + 1, -beta, -alpha)
                                         : search(0, other, passDepth, ply + 1, -beta, -alpha, 0, 0);
            restorePosition(before);
            if (!searchState.searchStopped && -r >= beta) {
                storeLowerBound(bkey, -r);
                return beta;
            }
        }
    }

    Move hashMove = probeMove(key);
    if (depth > 3 && hashMove == 0) {
        search(checkers, side, depth - 3, ply, alpha, beta, 0, pvNode);
        hashMove = probeMove(key);
    }
    if (hashMove != 0 && hashMove != peekedMove && !tableMoveFits(hashMove, side, checkers)) hashMove = 0;

    int best = pvNode ? alpha : -32001;
    const int alphaIn = alpha;
    int first = 1;
    int hashPending = hashMove != 0;
    int generated = 0;
    int count = 0;
    int taken = 0;
    Move* list = moveStack[ply];
    int fixedKeys[MaxMoves];           // victim and killer part of each entry's ordering key
    int keys[MaxMoves + KeyPadding];  // the whole ordering keys, as of keysVersion
    unsigned keysVersion = 0;

    for (;;) {
        Move move;
        if (hashPending) {
            move = hashMove;
            hashPending = 0;
        } else {
            int pick = 0;
            if (!generated) {
                generateMoves(checkers, side, ply);
                generated = 1;
                count = moveCount[ply];
                if (count == 0) return checkers != 0 ? matedAt(ply) : 0;
                // Every child probes both tables at its start: fetch all their slots now, so that
                // the loads overlap each other and the work before each child.
                if (depth > 1) {
                    const std::uint64_t depthKey = zobristKeys[depthKeyIndex(other, depth - 1)];
                    for (int j = 0; j < count; ++j) {
                        const KeysAfterMove after = keysAfterMove(list[j], side);
                        prefetchBound(after.positionKey ^ zobristKeys[stateKeyIndex(White, after.stateFlags)] ^ depthKey);
                        prefetchMove(after.positionKey ^ zobristKeys[stateKeyIndex(other, after.stateFlags)]);
                    }
                }
                // The first pick comes from the same pass that sets the keys.
                // A killer is always a move that captured nothing, so it never takes a victim's key.
                const int killer = searchState.killerMoves[ply];
                int top = -1;
                for (int j = 0; j < count; ++j) {
                    const int victim = victimOrderKey[moveCaptured(list[j])];
                    const int fixed = list[j] == killer ? KillerOrderKey : victim;
                    const int history = searchState.historyCounts[historyIndex(list[j])];
                    const int orderKey = fixed > history ? fixed : history;
                    fixedKeys[j] = fixed;
                    keys[j] = orderKey;
                    if (orderKey > top) {
                        top = orderKey;
                        pick = j;
                    }
                }
                for (int j = count; j < count + KeyPadding; ++j) keys[j] = -1;
                keysVersion = historyVersion;
            } else {
                if (taken >= count) break;
                if (keysVersion != historyVersion) {
                    // History grew while the subtrees ran: refresh the keys and pick in one pass.
                    int top = -1;
                    for (int j = taken; j < count; ++j) {
                        const int history = searchState.historyCounts[historyIndex(list[j])];
                        const int orderKey = fixedKeys[j] > history ? fixedKeys[j] : history;
                        keys[j] = orderKey;
                        if (orderKey > top) {
                            top = orderKey;
                            pick = j;
                        }
                    }
                    keysVersion = historyVersion;
                } else {
                    pick = firstGreatest(keys, taken, count);
                }
            }
            move = list[pick];
            list[pick] = list[taken];
            list[taken] = move;
            fixedKeys[pick] = fixedKeys[taken];
            keys[pick] = keys[taken];
            ++taken;
            if (move == hashMove) continue;
        }

        int score = depth == 1 && !pvNode && generated && count > 1 ? leafScoreWithoutMove(move, side, ply, alpha)
                                                                     : LeafUndecided;
        if (score == LeafUndecided) {
            makeMove(move, side);
            if (!generated && isAttacked(board.kingSquare[side], side)) {
                // A colliding table move that would leave the king attacked: drop it, search the list.
                restorePosition(before);
                hashMove = 0;
                continue;
            }
            // A child at depth 0 evaluates first thing.
            if (depth == 1) prefetchEvaluation(board.positionKey);
            // The child probes both tables soon after it starts: let the memory fetch begin now.
            const std::uint64_t childBase = board.positionKey ^ zobristKeys[stateKeyIndex(White, board.stateFlags)];
            if (depth > 1) {
                prefetchBound(childBase ^ zobristKeys[depthKeyIndex(other, depth - 1)]);
                prefetchMove(board.positionKey ^ zobristKeys[stateKeyIndex(other, board.stateFlags)]);
            }
            const Bitboard childCheckers = attackersOf(board.kingSquare[other], other);
            const int childDepth = depth - 1 + (childCheckers != 0 || (generated && count == 1) ? 1 : 0);
            if (childDepth == depth) {
                prefetchBound(childBase ^ zobristKeys[depthKeyIndex(other, childDepth)]);
                if (depth == 1) prefetchMove(board.positionKey ^ zobristKeys[stateKeyIndex(other, board.stateFlags)]);
            }

            if (first && pvNode) {
                score = -searchChild(childCheckers, other, childDepth, ply + 1, -beta, -alpha, 1);
                if (ply == 0) {
                    searchState.scoreDropped = searchState.iterationDepth > 1 && score < searchState.iterationScores[searchState.iterationDepth - 1] - 40 ? 1 : 0;
                }
            } else {
                score = -searchChild(childCheckers, other, childDepth, ply + 1, -alpha - 1, -alpha, 0);
                if (score > alpha && score < beta && pvNode) {
                    score = -searchChild(childCheckers, other, childDepth, ply + 1, -beta, -alpha, 1);
                }
            }

            restorePosition(before);
        }

        if (!searchState.searchStopped && score > best) {
            if (score > alpha) {
                storeMove(key, move);
                alpha = score;
            }
            if (score >= beta) {
                if (moveCaptured(move) == NoPiece) {
                    searchState.killerMoves[ply] = move;
                    ++searchState.historyCounts[historyIndex(move)];
                    ++historyVersion;
                }
                storeLowerBound(bkey, score);
                return beta;
            }
            if (pvNode) {
                searchState.pvTable[ply][ply] = move;
                for (int j = ply + 1; j < searchState.pvLength[ply + 1]; ++j) searchState.pvTable[ply][j] = searchState.pvTable[ply + 1][j];
                searchState.pvLength[ply] = searchState.pvLength[ply + 1];
                if (ply == 0 && searchState.iterationDepth > 1 && score > searchState.iterationScores[searchState.iterationDepth - 1] - 20) {
                    searchState.scoreDropped = 0;
                }
                if (score == matingAt(ply)) return score;
            }
            best = score;
        }
        first = 0;
    }

    if (searchState.searchStopped) return alpha;
    if (pvNode) {
        if (alpha == alphaIn) storeUpperBound(bkey, alphaIn);
        return alpha;
    }
    storeUpperBound(bkey, best);
    return alpha;
}
