// SPDX-License-Identifier: GPL-3.0-or-later
// The bench run that the bench program and the engine's "bench" argument share, on a few cheap
// positions: one line per position, totals that add up, the signature last, and a position that
// cannot be played ending the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/bench.h"
#include "tests/support.h"

namespace {

// Runs the bench on short lists of positions with its output captured and checks the printed text
// against the totals runBench returns. runOn joins the two: it keeps the totals, splits standard
// output into lines and leaves standard error whole. The tests can run in any order, and one of
// them checks that node counts stay the same whatever was searched before.
struct BenchRun {
    BenchTotals totals;
    std::vector<std::string> lines;
    std::string err;
};

BenchRun runOn(const std::vector<BenchPosition>& positions) {
    BenchRun run;
    support::Output printed = support::captured(
        [&] { run.totals = runBench(stdout, positions.data(), static_cast<int>(positions.size())); });
    std::istringstream out(printed.out);
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    run.err = printed.err;
    return run;
}

const std::vector<BenchPosition> cheapPositions = {
    {"8/8/8/8/8/8/6k1/4K2R w K - 0 1", "", 6},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "", 4},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8 g1f3", 4},
};

TEST(BenchTest, PrintsALinePerPositionAndTheSignatureLast) {
    const BenchRun run = runOn(cheapPositions);
    ASSERT_EQ(run.totals.failed, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.totals.positions, 3);
    ASSERT_EQ(run.lines.size(), 3u + 6u);
    // The repeated group around the move keeps only its second square, as group 4, so the position
    // text is group 5. Groups 1 to 3 are the number, depth and node count.
    const std::regex positionLine(R"( ?(\d+)  depth +(\d+)  nodes +(\d+)  ms +\d+  score +-?\d+  move ([a-h][1-8]){2}\s+  (.*))");
    unsigned long long nodes = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(run.lines[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(run.lines[i], m, positionLine));
        EXPECT_EQ(std::stoi(m[1]), i + 1);
        EXPECT_EQ(std::stoi(m[2]), cheapPositions[i].depth);
        EXPECT_GT(std::stoull(m[3]), 0u);
        nodes += std::stoull(m[3]);
        const std::string moves = cheapPositions[i].moves;
        EXPECT_EQ(m[5].str(), std::string(cheapPositions[i].fen) + (moves.empty() ? "" : " moves " + moves));
    }
    EXPECT_EQ(run.totals.nodes, nodes);
    EXPECT_EQ(run.lines[3], "");
    EXPECT_EQ(run.lines[4], "Positions: 3");
    EXPECT_EQ(run.lines[5], "Total nodes: " + std::to_string(nodes));
    // The time and the speed vary from run to run, so only the start of these two lines is
    // compared; rfind with position 0 tests for a prefix.
    EXPECT_EQ(run.lines[6].rfind("Search time: ", 0), 0u);
    EXPECT_EQ(run.lines[7].rfind("Nodes per second: ", 0), 0u);
    EXPECT_EQ(run.lines[8], "Bench: " + std::to_string(nodes));
}

TEST(BenchTest, CountsDoNotDependOnEarlierRunsOrOrder) {
    const BenchRun first = runOn(cheapPositions);
    const BenchRun again = runOn(cheapPositions);
    // The sums agree in reverse order only if no position's count depends on what was searched
    // before it.
    const BenchRun reversed = runOn({cheapPositions.rbegin(), cheapPositions.rend()});
    EXPECT_EQ(again.totals.nodes, first.totals.nodes);
    EXPECT_EQ(reversed.totals.nodes, first.totals.nodes);
}

TEST(BenchTest, APositionThatCannotBePlayedEndsTheRun) {
    std::vector<BenchPosition> positions = cheapPositions;
    // The king cannot go from e2 to e4 in one move, so the second position fails: one line is
    // printed and the two positions after it are not run.
    positions.insert(positions.begin() + 1, {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2 e8e7 e2e4", 4});
    const BenchRun run = runOn(positions);
    EXPECT_EQ(run.totals.failed, 1);
    EXPECT_EQ(run.totals.positions, 1);
    EXPECT_EQ(run.err, "bench position 2 cannot be played: 4k3/8/8/8/8/8/8/4K3 w - - 0 1 e1e2 e8e7 e2e4\n");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].rfind(" 1  depth  6", 0), 0u);
}

}  // namespace
