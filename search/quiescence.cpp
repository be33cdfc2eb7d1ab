// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/quiescence.h"

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/exchange.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "search/score.h"
#include "search/search.h"

// Scores a position by searching captures, or evasions when in check, with material plus
// evaluation as the score for making no capture. quiescenceSearch stops at the last ply and
// otherwise calls quiescenceBody, which recurses through it with side and window reversed. All
// plies share the board in s, so each move is undone before the next is tried.
int staticScore(SearchState& s, int side) { return sideMaterial(s.board, side) + evaluate(s.eval, s.board, side); }

int quiescenceBody(SearchState& s, Bitboard checkers, int side, int ply, int alpha, int beta) {
    BoardState& board = s.board;
    const int material = sideMaterial(board, side);
    int best = -MateScore;
    if (checkers == 0) {
        // With beta 100 and material 300, 300 - 200 reaches beta and 100 is returned unevaluated.
        // With alpha 500, 300 + 200 does not exceed it, so evaluation is skipped and best stays at
        // -MateScore.
        if (material - LazyMargin >= beta) return beta;
        if (material + LazyMargin > alpha) {
            best = staticScore(s, side);
            if (best > alpha) {
                if (best >= beta) return beta;
                alpha = best;
            }
        }
    }

    // Each ply has its own list, so children cannot overwrite the captures still waiting here.
    Move* list = s.moveStack[ply];
    int generatedCount = 0;
    generateCaptures(board, checkers, side, list, generatedCount);
    const int count = generatedCount;  // a copy the compiler may keep in a register across the children
    // In check an empty list means mate; otherwise it only means there are no captures.
    if (checkers != 0 && count == 0) return matedAt(ply);

    // Copied when the first capture is made: many nodes make none.
    PositionCopy before;
    int copied = 0;
    const int other = side ^ 1;

    for (int i = 0; i < count; ++i) {
        // Selection by victim: the first of the greatest keys, swapped into place i.
        int pick = i;
        int pickKey = victimOrderKey[moveCaptured(list[i])];
        for (int j = i + 1; j < count; ++j) {
            const int key = victimOrderKey[moveCaptured(list[j])];
            if (key > pickKey) {
                pick = j;
                pickKey = key;
            }
        }
        const Move move = list[pick];
        list[pick] = list[i];
        list[i] = move;

        // Captures that lose material by exchange are not worth a node; evasions always are.
        if (checkers == 0 && movePromotion(move) == 0 && pieceValue[moveCaptured(move)] < pieceValue[movePiece(move)] &&
            staticExchange(board, move) < 0) {
            continue;
        }

        if (!copied) {
            copyPosition(board, before);
            copied = 1;
        }
        makeMove(board, move, side);
        prefetchEvaluation(s.eval, board.positionKey);
        ++s.quiescenceNodeCount;
        const Bitboard childCheckers = attackersOf(board, board.kingSquare[other], other);
        const int score = -quiescenceSearch(s, childCheckers, other, ply + 1, -beta, -alpha);
        restorePosition(board, before);

        if (score > best) {
            best = score;
            if (score > alpha) {
                if (score >= beta) return beta;
                alpha = score;
            }
        }
    }

    // Below alpha, best may still be -MateScore or a failed capture's score, so the static score
    // is returned instead.
    if (best >= alpha) return best;
    return staticScore(s, side);
}

int quiescenceSearch(SearchState& s, Bitboard checkers, int side, int ply, int alpha, int beta) {
    // Needed here because the body has no ply limit of its own.
    if (ply == MaxSearchPly - 1) return staticScore(s, side);
    return quiescenceBody(s, checkers, side, ply, alpha, beta);
}
