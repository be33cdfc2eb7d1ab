// SPDX-License-Identifier: GPL-3.0-or-later
// A game handed over whole, as UCI front ends send it before every search: a set-up position (the
// start position or a FEN text) and the moves played from it, in coordinate notation.
#pragma once

#include "game/book.h"
#include "game/game.h"

// Characters a game line may take: every move of the longest game the record keeps in its longest
// form with a blank, and room for the FEN text and the words around it.
inline constexpr int GameLineTextSize = 256 + GameRecordPlies * 6;

enum GameLineStatus : int {
    GameLineSetUp = 0,
    GameLineBadFen = 1,       // not a FEN text, or a position the engine cannot play from
    GameLineBadMoveText = 2,  // a move not in coordinate form (e2e4, e7e8q)
    GameLineIllegalMove = 3,  // a move that is no legal move where it stands
    GameLineTooLong = 4,      // more text than GameLineTextSize
};

struct GameLineRefusal {
    int status;      // a GameLineStatus
    int moveIndex;   // 1 for the line's first move; 0 when no move is at fault
    char text[16];   // the move text at fault, cut to fit
};

// A new game: the book read again from bookPath (null or unreadable: none) and the start position.
// The book is kept as read, so that every later line from the start position finds it whole.
void startGameLines(const char* bookPath, BookTextHook unresolved);

// Sets up fen (null: the start position) and plays the blank-separated move texts of moves (null:
// none) as game moves. The book follows the moves from the start position, and from a FEN position
// the book games that reach it. A line that continues the one set up last (the same position, and its
// moves first) plays only the moves it adds, so that the game, the book and the search's ordering
// memory go the same way as in a game played move by move. A refused line changes nothing: the
// game stays as the last accepted line left it. Returns refusal.status.
int setUpGameLine(const char* fen, const char* moves, GameLineRefusal& refusal);

// 1 when text has the shape of a FEN text: eight ranks of eight squares, the side to move, and
// optionally castling rights, an en-passant target and the two counters.
int fenTextFits(const char* text);

// 1 when the first field of text is a placement of eight ranks of eight squares, an empty rank
// (nothing between two slashes) counting as eight empty squares; the other fields are not looked
// at. What the lenient reading of the classic dialect asks of a set-up: any other placement would
// set up a board shifted by a rank or a square.
int fenPlacementFits(const char* text);
