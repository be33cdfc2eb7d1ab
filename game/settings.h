// SPDX-License-Identifier: GPL-3.0-or-later
// What the front end has told the engine about the game it plays: its side, the clock, the depth
// limit, whether to ponder and show its thinking, and the strength to play at.
#pragma once

// The playing strength's scale: ratings from StrengthEloMin up to StrengthEloMax, the engine's own
// strength as measured against other engines' limited levels; a rating at the top plays at full
// strength. The skill levels 0 to StrengthSkillMax map onto the same scale.
inline constexpr int StrengthEloMin = 800;
inline constexpr int StrengthEloMax = 2050;
inline constexpr int StrengthSkillMax = 20;

inline constexpr int DefaultMoveOverheadMs = 10;
inline constexpr int MaxMoveOverheadMs = 5000;

struct GameSettings {
    int engineSide = -1;  // -1 none (force mode), else the side the engine plays
    int maxDepth = 32;
    int timeLeft = 30000;  // the engine's clock in centiseconds
    int movesPerControl = 0;  // 0 or less: no fixed number of moves per time control
    int incrementMs = 0;  // added to the clock after each move
    int moveTimeMs = 0;   // 0: the clock decides; else the fixed time each move may take
    int ponderEnabled = 0;
    int postEnabled = 1;
    int searchThreads = 1;  // threads that search at once, the main one included
    // Milliseconds each budget gives up for the lag between the engine and the clock that runs
    // the game (a slow front end, an adapter, a server); the classic dialect keeps its budget whole.
    int moveOverheadMs = DefaultMoveOverheadMs;
    // The strength to play at: with limitStrength set the rating elo, else the skill level; the
    // defaults play at full strength.
    int limitStrength = 0;
    int elo = StrengthEloMax;
    int skillLevel = StrengthSkillMax;
    // The game is Chess960 (Fischer random chess): a set-up position may start king and rooks
    // anywhere on the first rank, and castling follows its rules. Off, set-ups are standard chess.
    int chess960 = 0;
};

extern GameSettings settings;

// The largest magnitudes the settings take, whatever a front end sends, so that the time budget's
// arithmetic never overflows: a clock of about 124 days, increments of about 12 days.
inline constexpr int MaxClockCs = 1 << 30;
inline constexpr int MaxMovesPerControl = 1 << 16;
inline constexpr int MaxIncrementMs = 1000 << 20;
inline constexpr int MaxMoveTimeMs = 1000 << 20;
inline constexpr int MaxDepthSetting = 1 << 16;
