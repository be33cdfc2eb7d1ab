// SPDX-License-Identifier: GPL-3.0-or-later
// Playing below full strength. A level gives each move a budget of nodes, which makes the engine
// miss what lies deeper than the budget lets it see, and has it choose among its best few root
// lines, each score raised by a random amount up to the level's margin, so that it drifts among
// moves that look nearly as good and now and then takes a worse one. Both shrink toward full
// strength as the rating rises. A level is bounded by nodes, never by depth alone: in positions
// full of checks even a shallow search can take minutes.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "game/bookdraw.h"
#include "game/linesets.h"
#include "search/deepening.h"

// The most root lines a level compares.
inline constexpr int StrengthLinesMax = 8;

struct StrengthLevel {
    int limited;          // 0: full strength, and nothing below applies
    int elo;              // the rating the level plays at
    std::uint64_t nodes;  // the node budget of each move: search and capture-search nodes
    int lines;            // best root lines the choice is made among
    int marginCp;         // each line's score is raised by a random amount from 0 to this
};

// The level of a rating, held to StrengthEloMin..StrengthEloMax; StrengthEloMax and above is full
// strength. The budget grows and the margin and the number of lines shrink as the rating rises.
StrengthLevel strengthForElo(int elo);

// The rating a skill level (0..StrengthSkillMax, held to that range) stands for: even steps from
// StrengthEloMin at 0 to full strength at StrengthSkillMax.
int skillLevelElo(int skillLevel);

// The level the game's settings ask for: the rating when the strength is limited, else the skill
// level's.
StrengthLevel settingsStrength();

// The random numbers of the choice among lines: a generator of the book's kind, seeded once per
// game from the wall clock, so that the same level plays other moves in another game.
extern BookDraw strengthDraw;
void seedStrengthDraw(std::uint32_t seed);

// The line a level plays, of count lines (at least one) whose scores are given best first: the
// one whose score plus a random amount from 0 to marginCp is highest, the better line on a tie.
int chooseStrengthLine(const int* scores, int count, int marginCp, BookDraw& draw);

// One root line of a finished or running iteration, as the search reported it.
using StrengthLine = ReportedLine;

// What a limited search keeps of its iterations for the choice: the lines of the deepest
// iteration that reported all of them, and those of the one still running. It stands between
// the search and the caller's report hook, which hears only of the lines the caller asked for.
struct StrengthLines {
    IterationHook forward;  // the caller's hook; null: nobody
    void* forwardContext;
    int forwardLines;  // the lines the caller asked for; reports of the others are not passed on
    int doneDepth;     // 0 until an iteration reported all its lines
    int doneCount;
    StrengthLine done[StrengthLinesMax];
    int runningDepth;
    int runningCount;
    StrengthLine running[StrengthLinesMax];
};

// An IterationHook whose context is a StrengthLines.
void recordStrengthLine(const IterationReport& report, void* context);

// The lines to choose among once the search has ended: those of the deepest iteration that found
// all its lines, else those the running one found; count 0 when no line was reported.
const StrengthLine* strengthChoiceLines(const StrengthLines& lines, int& count);
