// SPDX-License-Identifier: GPL-3.0-or-later
// Score conventions shared by the search and its callers.
#pragma once

// Scores are from the side to move's point of view; a side mated at ply p scores p - MateScore,
// and the root searches the window -MateScore..MateScore.
inline constexpr int MateScore = 32000;

constexpr int matedAt(int ply) { return ply - MateScore; }
// The score of mating at the next ply.
constexpr int matingAt(int ply) { return MateScore - 1 - ply; }
// Plies to the mate a score announces: positive when the side to move mates, negative when it is
// mated, 0 for an ordinary score. Scores within MaxMatePly of the bound count as mates.
inline constexpr int MaxMatePly = 64;
constexpr int matePlies(int score) {
    if (score >= MateScore - MaxMatePly) return MateScore - score;
    if (score <= -MateScore + MaxMatePly) return -(MateScore + score);
    return 0;
}
