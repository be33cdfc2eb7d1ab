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

int staticScore(int side) { return sideMaterial(side) + evaluate(side); }

int quiescenceBody(Bitboard checkers, int side, int ply, int alpha, int beta) {
    const int material = sideMaterial(side);
    int best = -MateScore;
    if (checkers == 0) {
        if (material - LazyMargin >= beta) return beta;
        if (material + LazyMargin > alpha) {
            best = staticScore(side);
            if (best > alpha) {
                if (best >= beta) return beta;
                alpha = best;
            }
        }
    }

    generateCaptures(checkers, side, ply);
    Move* list = moveStack[ply];
    if (checkers != 0 && moveCount[ply] == 0) return matedAt(ply);

    // Copied when the first capture is made: many nodes make none.
    PositionCopy before;
    int copied = 0;
    const int other = side ^ 1;

    for (int i = 0; i < moveCount[ply]; ++i) {
        // Selection by victim: the first of the greatest keys, swapped into place i.
        int pick = i;
        int pickKey = victimOrderKey[moveCaptured(list[i])];
        for (int j = i + 1; j < moveCount[ply]; ++j) {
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
        if (checkers == 0 && movePromotion(move) == 0 &&
            pieceValue[moveCaptured(move)] < pieceValue[movePiece(move)] && staticExchange(move) < 0) {
            continue;
        }

        if (!copied) {
            copyPosition(before);
            copied = 1;
        }
        makeMove(move, side);
        prefetchEvaluation(board.positionKey);
        ++searchState.quiescenceNodeCount;
        const Bitboard childCheckers = attackersOf(board.kingSquare[other], other);
        const int score = -quiescenceSearch(childCheckers, other, ply + 1, -beta, -alpha);
        restorePosition(before);

        if (score > best) {
            best = score;
            if (score > alpha) {
                if (score >= beta) return beta;
                alpha = score;
            }
        }
    }

    if (best >= alpha) return best;
    return staticScore(side);
}

int quiescenceSearch(Bitboard checkers, int side, int ply, int alpha, int beta) {
    if (ply == MaxSearchPly - 1) return staticScore(side);
    return quiescenceBody(checkers, side, ply, alpha, beta);
}
