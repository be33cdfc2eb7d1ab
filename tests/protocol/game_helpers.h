// Small helpers for the protocol tests: playing move texts on a position set up from FEN and
// collecting what the game-move routine reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "protocol/driver.h"
#include "protocol/movetext.h"

struct PlayedLine {
    std::vector<int> codes;  // one per move text, in order
    std::string output;      // everything printed on standard output while playing
};

// Sets up fen (the start position when empty) and plays the texts one after the other, each as
// the front end would send it, for the side to move.
inline PlayedLine playLine(const char* fen, const std::vector<std::string>& texts) {
    setPosition(fen[0] != '\0' ? fen : StartPositionFen);
    positionPlayable = 1;
    PlayedLine played;
    testing::internal::CaptureStdout();
    for (const std::string& text : texts) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        Move move = 0;
        played.codes.push_back(playTextMove(buffer, board.sideToMove, move));
    }
    played.output = testing::internal::GetCapturedStdout();
    return played;
}

// The generated move of the side to move whose coordinate text is text; 0 when none.
Move findMove(const char* text);
