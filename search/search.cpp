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
#include "search/threads.h"

namespace {

constexpr int KillerOrderKey = 9900000;
// The least depth at which a shared search marks its nodes and defers busy moves.
constexpr int DeferDepth = 3;

// Asked when the node count's clockMask bits are 0: the clock, and at every poll the caller and
// the other threads.
bool limitsOrCallerSayStop(SearchState& s) {
    const std::uint64_t elapsed = currentTimeMs() - s.searchStartMs;
    if (elapsed > s.hardLimitMs) return true;
    if (elapsed > s.softLimitMs && !s.scoreDropped) return true;
    if ((s.nodeCount & s.pollMask) != 0) return false;
    // Left for the next iteration once another thread has completed this one.
    if (s.followsOthers && finishedIteration() >= s.iterationDepth) {
        s.iterationTaken = 1;
        return true;
    }
    if (s.helperCount > 0 && s.nodeCount + s.quiescenceNodeCount + helperNodes() >= s.nodeLimit) return true;
    return s.stopPoll != nullptr && s.stopPoll(s.stopContext);
}

// Counts a node entered and says whether the search has to stop there.
inline bool enterNodeStops(SearchState& s) {
    ++s.nodeCount;
    if (((s.nodeCount & s.clockMask) == 0 && limitsOrCallerSayStop(s)) ||
        s.nodeCount + s.quiescenceNodeCount >= s.nodeLimit) {
        s.searchStopped = 1;
        return true;
    }
    return s.searchStopped != 0;
}

// What leafScoreWithoutMove returns for a child that has to be searched.
constexpr int LeafUndecided = -MateScore - 1;

// A child at depth 0 whose material, even with the move's capture, lies LazyMargin or more below
// the window returns at its material test, unless it is in check, drawn or at the last ply. Its
// score is then known without making the move: this returns it (from the parent's side) after
// counting the child and stopping as entering it would, or LeafUndecided. For plain moves from the
// legal list searched with the null window (alpha, alpha + 1).
[[gnu::always_inline]] inline int leafScoreWithoutMove(SearchState& s, Move move, int side, int ply, int alpha) {
    const BoardState& board = s.board;
    if (ply + 1 == MaxSearchPly - 1 || !plainMove(move) ||
        sideMaterial(board, side) + pieceValue[moveCaptured(move)] + LazyMargin > alpha ||
        checkersAfter(board, move, side) != 0) {
        return LeafUndecided;
    }
    s.pvLength[ply + 1] = ply + 1;
    if (enterNodeStops(s) || drawnInTreeAfter(board, move, side)) return 0;
    return alpha;
}

// A child at depth 0, entered as search would enter it but without search's frame: most nodes
// are such children, and most of them return at the material test.
[[gnu::always_inline]] inline int searchHorizon(SearchState& s, Bitboard checkers, int side, int ply, int alpha, int beta) {
    s.pvLength[ply] = ply;
    if (ply == MaxSearchPly - 1) return staticScore(s, side);
    if (enterNodeStops(s)) return 0;
    if (drawnInTree(s.board, searchKeyFor(s.board, side))) return 0;
    return quiescenceBody(s, checkers, side, ply, alpha, beta);
}

template <bool Shared>
int searchNode(SearchState& s, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode,
               int nullAllowed);

// A child of a shared search, marked as in progress while it runs.
[[gnu::noinline]] int searchMarked(SearchState& s, Bitboard checkers, int side, int depth, int ply, int alpha,
                                   int beta, int pvNode) {
    const std::uint64_t key = searchKeyFor(s.board, side);
    const bool marked = markBusy(key);
    const int score = searchNode<true>(s, checkers, side, depth, ply, alpha, beta, pvNode, 1);
    if (marked) clearBusy(key);
    return score;
}

// search for a child, which is never the root.
template <bool Shared>
inline int searchChild(SearchState& s, Bitboard checkers, int side, int depth, int ply, int alpha, int beta,
                       int pvNode) {
    if (depth == 0) return searchHorizon(s, checkers, side, ply, alpha, beta);
    if (Shared && depth >= DeferDepth) return searchMarked(s, checkers, side, depth, ply, alpha, beta, pvNode);
    return searchNode<Shared>(s, checkers, side, depth, ply, alpha, beta, pvNode, 1);
}

// Whether another thread is in the position a move leads to; out of line like searchMarked.
[[gnu::noinline]] bool childIsBusy(const BoardState& board, Move move, int side) {
    const KeysAfterMove after = keysAfterMove(board, move, side);
    return isBusy(after.positionKey ^ zobristKeys[stateKeyIndex(side ^ 1, after.stateFlags)]);
}

}  // namespace

// Kept out of line: only the root calls it.
[[gnu::noinline]] bool rootSkips(const SearchState& s, Move move) {
    for (int i = 0; i < s.rootSkipCount; ++i) {
        if (s.rootSkip[i] == move) return true;
    }
    return false;
}

void clearSearchMemory(SearchMemory& memory) {
    for (int& k : memory.killerMoves) k = 0;
    for (int& h : memory.historyCounts) h = 0;
}

void advanceSearchMemory(SearchMemory& memory) {
    // Entry i takes entry i + 1; the last slot keeps its value.
    for (int i = 0; i + 1 < KillerSlots; ++i) memory.killerMoves[i] = memory.killerMoves[i + 1];
    for (int& h : memory.historyCounts) h = 0;
}

namespace {

// The search proper, compiled twice: for a search of its own, and for one that shares its tables
// with other threads, which marks its nodes and defers moves that another thread is in.
template <bool Shared>
int searchNode(SearchState& s, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode,
               int nullAllowed) {
    BoardState& board = s.board;
    // Step 1. The end of the per-ply tables, the stop, a draw and the horizon end the node before
    // anything is probed: the capture search takes over at depth 0.
    s.pvLength[ply] = ply;
    if (ply == MaxSearchPly - 1) return staticScore(s, side);

    if (enterNodeStops(s)) return 0;

    const std::uint64_t key = searchKeyFor(board, side);
    if (ply > 0 && drawnInTree(board, key)) return 0;
    if (depth == 0) return quiescenceBody(s, checkers, side, ply, alpha, beta);

    board.keyHistory[plyIndexOf(board.plyClock)] = key;
    const int other = side ^ 1;

    // Step 2. The bound table: a bound of this depth that settles the window ends the node; an
    // upper bound below beta says that passing cannot cut.
    const std::uint64_t bkey = boundKey(board, side, depth);
    switch (probeBound(bkey, alpha, beta)) {
        case BoundCutAlpha: return alpha;
        case BoundCutBeta: return beta;
        case BoundNoNull: nullAllowed = 0; break;
        case BoundMiss: break;
    }

    // Step 3. The slots of the children searched first: the pass's and the table move's. Both are probed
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
        if (peekedMove != 0 && tableMoveFits(board, peekedMove, side, checkers)) {
            const KeysAfterMove after = keysAfterMove(board, peekedMove, side);
            prefetchBound(after.positionKey ^ zobristKeys[stateKeyIndex(White, after.stateFlags)] ^
                          zobristKeys[depthKeyIndex(other, depth - 1)]);
            prefetchMove(after.positionKey ^ zobristKeys[stateKeyIndex(other, after.stateFlags)]);
        } else {
            peekedMove = 0;
        }
    }

    PositionCopy before;
    copyPosition(board, before);

    // Step 4. Null move: when passing still keeps the score at beta or above, so will a move.
    if (!pvNode && checkers == 0 && nullAllowed && depth > 1) {
        // Passing is only safe to trust with enough free pieces to avoid zugzwang.
        const Bitboard free =
            board.sideBoards[side] & ~board.kindBoards[Pawn] & ~pinnedPieces(board, board.kingSquare[side], other);
        if (popCount(free) > 2) {
            board.plyClock += PlyClockStep;
            board.stateFlags &= CastlingBits;
            const int passDepth = depth / 2 - 1;
            const int r = passDepth == 0 ? searchHorizon(s, 0, other, ply + 1, -beta, -alpha)
                                         : searchNode<Shared>(s, 0, other, passDepth, ply + 1, -beta, -alpha, 0, 0);
            restorePosition(board, before);
            if (!s.searchStopped && -r >= beta) {
                storeLowerBound(bkey, -r);
                return beta;
            }
        }
    }

    // Step 5. Internal iterative deepening: without a table move, a shallower search of this node
    // finds one to try first.
    Move hashMove = probeMove(key);
    if (depth > 3 && hashMove == 0) {
        searchNode<Shared>(s, checkers, side, depth - 3, ply, alpha, beta, 0, pvNode);
        hashMove = probeMove(key);
    }
    if (hashMove != 0 && hashMove != peekedMove && !tableMoveFits(board, hashMove, side, checkers)) hashMove = 0;

    // Step 6. The moves, one at a time: the table move before any generation, then the list by
    // killer, capture and history keys, then the moves deferred while another thread was in them.
    int best = pvNode ? alpha : -32001;
    const int alphaIn = alpha;
    int first = 1;
    int hashPending = hashMove != 0;
    int generated = 0;
    int count = 0;
    int taken = 0;
    Move* list = s.moveStack[ply];
    int fixedKeys[MaxMoves];           // victim and killer part of each entry's ordering key
    int keys[MaxMoves + KeyPadding];  // the whole ordering keys, as of keysVersion
    unsigned keysVersion = 0;

    // In a search that shares its tables with other threads, a move whose subtree another thread is
    // in waits until the rest are done: by then its result is likely in the tables.
    const int mayDefer = Shared && depth >= DeferDepth;
    const int skipsAtRoot = ply == 0 && s.rootSkipCount > 0;
    Move deferred[MaxMoves];
    int deferredCount = 0;
    int deferredNext = 0;

    for (;;) {
        Move move;
        if (hashPending) {
            move = hashMove;
            hashPending = 0;
        } else if (generated && taken >= count) {
            if (deferredNext == deferredCount) break;
            move = deferred[deferredNext++];
        } else {
            int pick = 0;
            if (!generated) {
                int generatedCount = 0;
                generateMoves(board, checkers, side, list, generatedCount);
                count = generatedCount;  // kept apart from the escaped out-parameter, in a register
                generated = 1;
                if (count == 0) return checkers != 0 ? matedAt(ply) : 0;
                // Every child probes both tables at its start: fetch all their slots now, so that
                // the loads overlap each other and the work before each child.
                if (depth > 1) {
                    const std::uint64_t depthKey = zobristKeys[depthKeyIndex(other, depth - 1)];
                    for (int j = 0; j < count; ++j) {
                        const KeysAfterMove after = keysAfterMove(board, list[j], side);
                        prefetchBound(after.positionKey ^ zobristKeys[stateKeyIndex(White, after.stateFlags)] ^ depthKey);
                        prefetchMove(after.positionKey ^ zobristKeys[stateKeyIndex(other, after.stateFlags)]);
                    }
                }
                // The first pick comes from the same pass that sets the keys.
                // A killer is always a move that captured nothing, so it never takes a victim's key.
                const int killer = s.memory.killerMoves[ply];
                int top = -1;
                for (int j = 0; j < count; ++j) {
                    const int victim = victimOrderKey[moveCaptured(list[j])];
                    const int fixed = list[j] == killer ? KillerOrderKey : victim;
                    const int history = s.memory.historyCounts[historyIndex(list[j])];
                    const int orderKey = fixed > history ? fixed : history;
                    fixedKeys[j] = fixed;
                    keys[j] = orderKey;
                    if (orderKey > top) {
                        top = orderKey;
                        pick = j;
                    }
                }
                for (int j = count; j < count + KeyPadding; ++j) keys[j] = -1;
                keysVersion = s.historyVersion;
            } else {
                if (keysVersion != s.historyVersion) {
                    // History grew while the subtrees ran: refresh the keys and pick in one pass.
                    int top = -1;
                    for (int j = taken; j < count; ++j) {
                        const int history = s.memory.historyCounts[historyIndex(list[j])];
                        const int orderKey = fixedKeys[j] > history ? fixedKeys[j] : history;
                        keys[j] = orderKey;
                        if (orderKey > top) {
                            top = orderKey;
                            pick = j;
                        }
                    }
                    keysVersion = s.historyVersion;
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
            if (mayDefer && !first && childIsBusy(board, move, side)) {
                deferred[deferredCount++] = move;
                continue;
            }
        }
        if (skipsAtRoot && rootSkips(s, move)) continue;

        // Step 7. The move's score: known without making it for a hopeless leaf, else searched,
        // extended for a check or a forced reply, with the null window after the first move of a
        // principal-variation node and again with the full window when it falls inside.
        int score = depth == 1 && !pvNode && generated && count > 1 ? leafScoreWithoutMove(s, move, side, ply, alpha)
                                                                    : LeafUndecided;
        if (score == LeafUndecided) {
            makeMove(board, move, side);
            if (!generated && isAttacked(board, board.kingSquare[side], side)) {
                // A colliding table move that would leave the king attacked: drop it, search the list.
                restorePosition(board, before);
                hashMove = 0;
                continue;
            }
            // A child at depth 0 evaluates first thing.
            if (depth == 1) prefetchEvaluation(s.eval, board.positionKey);
            // The child probes both tables soon after it starts: let the memory fetch begin now.
            const std::uint64_t childBase = board.positionKey ^ zobristKeys[stateKeyIndex(White, board.stateFlags)];
            if (depth > 1) {
                prefetchBound(childBase ^ zobristKeys[depthKeyIndex(other, depth - 1)]);
                prefetchMove(board.positionKey ^ zobristKeys[stateKeyIndex(other, board.stateFlags)]);
            }
            const Bitboard childCheckers = attackersOf(board, board.kingSquare[other], other);
            const int extended = (childCheckers != 0 || (generated && count == 1)) &&
                                 (s.extensionPlies == 0 || ply < s.extensionPlies);
            const int childDepth = depth - 1 + extended;
            if (childDepth == depth) {
                prefetchBound(childBase ^ zobristKeys[depthKeyIndex(other, childDepth)]);
                if (depth == 1) prefetchMove(board.positionKey ^ zobristKeys[stateKeyIndex(other, board.stateFlags)]);
            }

            if (first && pvNode) {
                score = -searchChild<Shared>(s, childCheckers, other, childDepth, ply + 1, -beta, -alpha, 1);
                if (ply == 0) {
                    s.scoreDropped =
                        s.iterationDepth > 1 && score < s.iterationScores[s.iterationDepth - 1] - 40 ? 1 : 0;
                }
            } else {
                score = -searchChild<Shared>(s, childCheckers, other, childDepth, ply + 1, -alpha - 1, -alpha, 0);
                if (score > alpha && score < beta && pvNode) {
                    score = -searchChild<Shared>(s, childCheckers, other, childDepth, ply + 1, -beta, -alpha, 1);
                }
            }

            restorePosition(board, before);
            // The root pass proper, not a shallower search of the root for its ordering.
            if (ply == 0 && move == s.rootGuard && depth == s.iterationDepth && !s.searchStopped) {
                s.rootGuardDone = 1;
            }
        }

        // Step 8. A better move: it becomes the table move; one at beta cuts the node, a quiet one
        // becoming a killer and gaining history; in a principal-variation node it heads the line.
        if (!s.searchStopped && score > best) {
            if (score > alpha) {
                if (depth >= s.moveStoreDepth || moveSlotFree(key)) storeMove(key, move);
                alpha = score;
            }
            if (score >= beta) {
                if (moveCaptured(move) == NoPiece) {
                    s.memory.killerMoves[ply] = move;
                    ++s.memory.historyCounts[historyIndex(move)];
                    ++s.historyVersion;
                }
                storeLowerBound(bkey, score);
                return beta;
            }
            if (pvNode) {
                s.pvTable[ply][ply] = move;
                for (int j = ply + 1; j < s.pvLength[ply + 1]; ++j) s.pvTable[ply][j] = s.pvTable[ply + 1][j];
                s.pvLength[ply] = s.pvLength[ply + 1];
                if (ply == 0 && s.iterationDepth > 1 && score > s.iterationScores[s.iterationDepth - 1] - 20) {
                    s.scoreDropped = 0;
                }
                if (score == matingAt(ply)) return score;
            }
            best = score;
        }
        first = 0;
    }

    // Step 9. Every move searched without a cut: the node's upper bound goes into the table, unless
    // the search was stopped and its scores mean nothing.
    if (s.searchStopped) return alpha;
    if (pvNode) {
        if (alpha == alphaIn) storeUpperBound(bkey, alphaIn);
        return alpha;
    }
    storeUpperBound(bkey, best);
    return alpha;
}

}  // namespace

int search(SearchState& s, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode,
           int nullAllowed) {
    return s.sharedSearch ? searchNode<true>(s, checkers, side, depth, ply, alpha, beta, pvNode, nullAllowed)
                          : searchNode<false>(s, checkers, side, depth, ply, alpha, beta, pvNode, nullAllowed);
}

namespace {

// Puts a root line into the list, best first, after the lines of equal score; the list keeps at
// most lines entries.
void insertRootLine(SearchState& s, int lines, int score, Move move) {
    int at = s.rootLineCount < lines ? s.rootLineCount : lines - 1;
    while (at > 0 && s.rootLines[at - 1].score < score) {
        s.rootLines[at] = s.rootLines[at - 1];
        --at;
    }
    RootLine& line = s.rootLines[at];
    line.score = score;
    line.pv[0] = move;
    line.length = s.pvLength[1] > 1 ? s.pvLength[1] : 1;
    for (int j = 1; j < line.length; ++j) line.pv[j] = s.pvTable[1][j];
    if (s.rootLineCount < lines) ++s.rootLineCount;
}

template <bool Shared>
int rootLinesPass(SearchState& s, Bitboard checkers, int side, int depth, int lines, const Move* first,
                  int firstCount) {
    BoardState& board = s.board;
    const int other = side ^ 1;
    s.rootLineCount = 0;
    s.pvLength[0] = 0;
    if (enterNodeStops(s)) return 0;
    const std::uint64_t key = searchKeyFor(board, side);
    board.keyHistory[plyIndexOf(board.plyClock)] = key;

    // The order: the given first moves, then the rest by their ordering keys, ties in list order.
    Move* list = s.moveStack[0];
    int count = 0;
    generateMoves(board, checkers, side, list, count);
    Move order[MaxMoves];
    int keys[MaxMoves];
    int ordered = 0;
    for (int i = 0; i < firstCount; ++i) {
        for (int j = 0; j < count; ++j) {
            if (list[j] == first[i] && !rootSkips(s, list[j])) order[ordered++] = list[j];
        }
    }
    const int fixedCount = ordered;
    for (int j = 0; j < count; ++j) {
        const Move move = list[j];
        bool listed = rootSkips(s, move);
        for (int i = 0; i < fixedCount && !listed; ++i) listed = order[i] == move;
        if (listed) continue;
        const int victim = victimOrderKey[moveCaptured(move)];
        const int fixed = move == s.memory.killerMoves[0] ? KillerOrderKey : victim;
        const int history = s.memory.historyCounts[historyIndex(move)];
        int at = ordered++;
        const int orderKey = fixed > history ? fixed : history;
        while (at > fixedCount && keys[at - 1] < orderKey) {
            order[at] = order[at - 1];
            keys[at] = keys[at - 1];
            --at;
        }
        order[at] = move;
        keys[at] = orderKey;
    }

    PositionCopy before;
    copyPosition(board, before);
    for (int i = 0; i < ordered; ++i) {
        const Move move = order[i];
        makeMove(board, move, side);
        const Bitboard childCheckers = attackersOf(board, board.kingSquare[other], other);
        // No bound on the extensions reaches down to the root.
        const int childDepth = depth - 1 + (childCheckers != 0 || count == 1 ? 1 : 0);
        const int full = s.rootLineCount < lines;
        const int bar = full ? -MateScore : s.rootLines[lines - 1].score;
        int score;
        if (full) {
            score = -searchChild<Shared>(s, childCheckers, other, childDepth, 1, -MateScore, MateScore, 1);
        } else {
            score = -searchChild<Shared>(s, childCheckers, other, childDepth, 1, -bar - 1, -bar, 0);
            if (score > bar && !s.searchStopped) {
                score = -searchChild<Shared>(s, childCheckers, other, childDepth, 1, -MateScore, -bar, 1);
            }
        }
        restorePosition(board, before);
        if (s.searchStopped) break;
        if (move == s.rootGuard) s.rootGuardDone = 1;
        const int previous = s.iterationDepth > 1 ? s.iterationScores[s.iterationDepth - 1] : 0;
        if (i == 0 && s.iterationDepth > 1) s.scoreDropped = score < previous - 40 ? 1 : 0;
        if (!full && score <= bar) continue;
        insertRootLine(s, lines, score, move);
        if (s.rootLines[0].pv[0] == move && s.rootLines[0].score == score) {
            if (depth >= s.moveStoreDepth) storeMove(key, move);
            if (s.iterationDepth > 1 && score > previous - 20) s.scoreDropped = 0;
        }
    }
    if (s.rootLineCount == 0) return -MateScore;
    const RootLine& best = s.rootLines[0];
    for (int j = 0; j < best.length; ++j) s.pvTable[0][j] = best.pv[j];
    s.pvLength[0] = best.length;
    return best.score;
}

}  // namespace

int searchRootLines(SearchState& s, Bitboard checkers, int side, int depth, int lines, const Move* first,
                    int firstCount) {
    if (lines > MaxRootLines) lines = MaxRootLines;
    return s.sharedSearch ? rootLinesPass<true>(s, checkers, side, depth, lines, first, firstCount)
                          : rootLinesPass<false>(s, checkers, side, depth, lines, first, firstCount);
}
