// SPDX-License-Identifier: GPL-3.0-or-later
// Playing below full strength: the levels of the scale, the choice among lines, and the limited
// search as the think driver runs it.
#include "game/strength.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/settings.h"
#include "game/think.h"
#include "game/timebudget.h"
#include "platform/platform.h"
#include "search/score.h"
#include "search/threads.h"
#include "tests/search/search_helpers.h"
#include "tests/support.h"

namespace {

// The depth-one search in this position runs through long check sequences: minutes at full
// strength, however shallow the depth limit.
constexpr const char* LongChecks = "2k5/3q4/7p/7p/7P/4b1K1/8/r1B2r2 b - - 8 80";
constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(StrengthLevelTest, WeakerBelowStrongerAbove) {
    StrengthLevel previous = strengthForElo(StrengthEloMin);
    ASSERT_EQ(previous.limited, 1);
    for (int elo = StrengthEloMin + 1; elo < StrengthEloMax; ++elo) {
        SCOPED_TRACE(elo);
        const StrengthLevel level = strengthForElo(elo);
        ASSERT_EQ(level.limited, 1);
        EXPECT_EQ(level.elo, elo);
        EXPECT_GE(level.nodes, previous.nodes);
        EXPECT_LE(level.marginCp, previous.marginCp);
        EXPECT_LE(level.lines, previous.lines);
        EXPECT_GE(level.lines, 1);
        EXPECT_LE(level.lines, StrengthLinesMax);
        EXPECT_GE(level.marginCp, 0);
        previous = level;
    }
    // The ends: the top of the scale and above is full strength; below the bottom is the bottom.
    EXPECT_EQ(strengthForElo(StrengthEloMax).limited, 0);
    EXPECT_EQ(strengthForElo(StrengthEloMax + 500).limited, 0);
    const StrengthLevel bottom = strengthForElo(StrengthEloMin);
    const StrengthLevel below = strengthForElo(StrengthEloMin - 300);
    EXPECT_EQ(below.limited, 1);
    EXPECT_EQ(below.nodes, bottom.nodes);
    EXPECT_EQ(below.marginCp, bottom.marginCp);
    EXPECT_GT(strengthForElo(StrengthEloMax - 1).nodes, 10 * bottom.nodes);
}

TEST(StrengthLevelTest, SkillLevelsClimbTheSameScale) {
    EXPECT_EQ(skillLevelElo(0), StrengthEloMin);
    EXPECT_EQ(skillLevelElo(-4), StrengthEloMin);
    EXPECT_EQ(skillLevelElo(StrengthSkillMax), StrengthEloMax);
    EXPECT_EQ(skillLevelElo(StrengthSkillMax + 9), StrengthEloMax);
    for (int skill = 1; skill <= StrengthSkillMax; ++skill) EXPECT_GT(skillLevelElo(skill), skillLevelElo(skill - 1));
    EXPECT_EQ(strengthForElo(skillLevelElo(StrengthSkillMax)).limited, 0);
    EXPECT_EQ(strengthForElo(skillLevelElo(StrengthSkillMax - 1)).limited, 1);
}

TEST(StrengthLevelTest, TheSettingsChooseTheLevel) {
    struct Case {
        int limitStrength;
        int elo;
        int skillLevel;
        int limited;
        int levelElo;  // when limited
        const char* what;
    };
    const Case cases[] = {
        {0, StrengthEloMax, StrengthSkillMax, 0, 0, "the defaults: full strength"},
        {0, 1200, StrengthSkillMax, 0, 0, "a rating without the limit plays no part"},
        {1, 1200, StrengthSkillMax, 1, 1200, "the limit plays the rating"},
        {1, StrengthEloMax, 3, 0, 0, "the limit at the top rating: full strength, whatever the skill"},
        {1, 1500, 0, 1, 1500, "the limit's rating, not the skill level's"},
        {0, 1500, 10, 1, skillLevelElo(10), "the skill level without the limit"},
        {0, StrengthEloMax, 0, 1, StrengthEloMin, "skill level 0"},
    };
    support::SettingsGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.limitStrength = c.limitStrength;
        settings.elo = c.elo;
        settings.skillLevel = c.skillLevel;
        const StrengthLevel level = settingsStrength();
        EXPECT_EQ(level.limited, c.limited);
        if (c.limited) {
            EXPECT_EQ(level.elo, c.levelElo);
        }
    }
}

TEST(StrengthChoiceTest, TheMarginDecidesWhichLinesCanBePlayed) {
    struct Case {
        std::vector<int> scores;
        int marginCp;
        std::vector<double> leastShare;  // of each line, over the draws
        std::vector<double> mostShare;
        const char* what;
    };
    const Case cases[] = {
        {{30, 30, 30}, 0, {1, 0, 0}, {1, 0, 0}, "no margin: the best line, also on a tie"},
        {{100, 40, -500}, 50, {1, 0, 0}, {1, 0, 0}, "lines further below than the margin: never"},
        {{0, 0, 0, 0}, 100, {0.2, 0.2, 0.2, 0.2}, {0.3, 0.3, 0.3, 0.3}, "equal lines: each as often"},
        {{100, 60}, 100, {0.75, 0.05}, {0.95, 0.25}, "a worse line within the margin: sometimes"},
        {{MateScore - 3, 200, 150}, 400, {1, 0, 0}, {1, 0, 0}, "a mate beats any margin"},
    };
    constexpr int Draws = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BookDraw draw;
        seedBookDraw(draw, 12345);
        std::vector<int> chosen(c.scores.size(), 0);
        for (int i = 0; i < Draws; ++i) {
            const int line = chooseStrengthLine(c.scores.data(), static_cast<int>(c.scores.size()), c.marginCp, draw);
            ASSERT_GE(line, 0);
            ASSERT_LT(line, static_cast<int>(c.scores.size()));
            ++chosen[line];
        }
        for (std::size_t i = 0; i < c.scores.size(); ++i) {
            EXPECT_GE(chosen[i], c.leastShare[i] * Draws) << "line " << i + 1;
            EXPECT_LE(chosen[i], c.mostShare[i] * Draws) << "line " << i + 1;
        }
    }
}

TEST(StrengthChoiceTest, TheSameSeedDrawsTheSameChoices) {
    const int scores[] = {0, -5, -10, -20};
    BookDraw a;
    BookDraw b;
    seedBookDraw(a, 777);
    seedBookDraw(b, 777);
    std::vector<int> first;
    std::vector<int> second;
    for (int i = 0; i < 50; ++i) {
        first.push_back(chooseStrengthLine(scores, 4, 60, a));
        second.push_back(chooseStrengthLine(scores, 4, 60, b));
    }
    EXPECT_EQ(first, second);
    seedBookDraw(b, 778);
    std::vector<int> other;
    for (int i = 0; i < 50; ++i) other.push_back(chooseStrengthLine(scores, 4, 60, b));
    EXPECT_NE(first, other);
}

// The record between the search and the caller: the choice takes the deepest iteration that
// found all its lines, and the caller hears only of the lines it asked for.
TEST(StrengthChoiceTest, LinesOfTheDeepestWholeIteration) {
    struct Heard {
        std::vector<std::string> reports;
    } heard;
    StrengthLines lines{};
    lines.forwardLines = 1;
    lines.forwardContext = &heard;
    lines.forward = [](const IterationReport& report, void* context) {
        static_cast<Heard*>(context)->reports.push_back(std::to_string(report.depth) + "/" +
                                                        std::to_string(report.line) + " of " +
                                                        std::to_string(report.lines));
    };
    int count = -1;
    strengthChoiceLines(lines, count);
    EXPECT_EQ(count, 0) << "nothing reported";

    const int pv[] = {11, 12, 13};
    const auto report = [&](int depth, int line, int score) {
        recordStrengthLine(IterationReport{depth, score, 100, 0, pv, 3, line, 3}, &lines);
    };
    report(1, 1, 50);
    report(1, 2, 40);
    const StrengthLine* choice = strengthChoiceLines(lines, count);
    EXPECT_EQ(count, 2) << "the first iteration, still running";
    report(1, 3, 30);
    report(2, 1, 45);
    report(2, 2, 35);  // stopped before its third line
    choice = strengthChoiceLines(lines, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(choice[0].depth, 1);
    EXPECT_EQ(choice[2].score, 30);
    EXPECT_EQ(choice[1].pvLength, 3);
    EXPECT_EQ(choice[1].pv[2], 13);
    report(3, 1, 20);
    report(3, 2, 10);
    report(3, 3, 0);
    choice = strengthChoiceLines(lines, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(choice[0].depth, 3);
    EXPECT_EQ(choice[0].score, 20);
    EXPECT_EQ(heard.reports, (std::vector<std::string>{"1/1 of 1", "2/1 of 1", "3/1 of 1"}));
}

class LimitedSearchTest : public testing::Test {
protected:
    void SetUp() override {
        searchtest::freshState();
        seedStrengthDraw(2024);
    }

    static ThinkRequest request(int depth) {
        ThinkRequest r{};
        r.clock.maxDepth = depth;
        return r;
    }

    static void playAt(int elo) {
        settings.limitStrength = 1;
        settings.elo = elo;
    }

    support::SettingsGuard guard;
};

// The budget ends a limited search, one thread alone searching it, even where a depth-one search
// would run for minutes.
TEST_F(LimitedSearchTest, TheBudgetEndsTheSearch) {
    struct Case {
        const char* fen;
        int elo;
        int depth;
    };
    const Case cases[] = {
        {LongChecks, 1400, 1},
        {LongChecks, StrengthEloMax - 1, 1},
        {Kiwipete, 1100, 30},
        {Kiwipete, 1800, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " at " + std::to_string(c.elo));
        searchtest::freshState();
        support::setUp(c.fen);
        playAt(c.elo);
        settings.searchThreads = 3;
        const StrengthLevel level = settingsStrength();
        ThinkResult result;
        ASSERT_EQ(chooseMove(request(c.depth), result), 1);
        EXPECT_NE(result.move, 0);
        EXPECT_EQ(mainSearch().helperCount, 0);
        EXPECT_EQ(result.nodes, mainSearch().nodeCount);
        // Counted at each search node; the capture search under the last one runs on.
        EXPECT_GE(result.nodes + result.quiescenceNodes, level.nodes);
        EXPECT_LT(result.nodes + result.quiescenceNodes, level.nodes + 4000);
        EXPECT_LE(result.depth, c.depth);
        ASSERT_GT(result.pvLength, 0);
        EXPECT_EQ(result.pv[0], result.move);
    }
}

// A smaller budget of the caller's still holds; the caller's stop still ends the search.
TEST_F(LimitedSearchTest, TheCallersLimitsStillHold) {
    support::setUp(Kiwipete);
    playAt(StrengthEloMax - 1);
    ThinkRequest r = request(30);
    r.clock.nodes = 3000;
    ThinkResult result;
    ASSERT_EQ(chooseMove(r, result), 1);
    EXPECT_LT(result.nodes + result.quiescenceNodes, 3000u + 4000);
    EXPECT_NE(result.move, 0);

    searchtest::freshState();
    r = request(30);
    int polls = 0;
    r.stopPoll = [](void* context) { return ++*static_cast<int*>(context) >= 2; };
    r.stopContext = &polls;
    ASSERT_GT(settingsStrength().nodes, 3u * 65536) << "the budget must outlast the polls";
    ASSERT_EQ(chooseMove(r, result), 1);
    EXPECT_EQ(polls, 2);
    EXPECT_NE(result.move, 0);
    EXPECT_LE(mainSearch().nodeCount, 2u * 65536 + 64 * 256);
}

// With a clock a level's move comes no sooner than its limits hold it back for, and it is the
// move, line and tree the same node budget gives without a clock; the caller's poll still plays it
// at once.
TEST_F(LimitedSearchTest, AClockHoldsTheMoveButNotTheChoice) {
    const char* fen = "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10";
    for (const int elo : {800, 1400}) {
        SCOPED_TRACE(elo);
        playAt(elo);
        ThinkResult results[2];
        std::uint64_t tookMs[2];
        for (int timed = 0; timed < 2; ++timed) {
            searchtest::freshState();
            seedStrengthDraw(2024);
            support::setUp(fen);
            ThinkRequest r = request(30);
            r.clock.timed = timed;
            r.clock.timeLeftCs = 1000;
            r.clock.incrementMs = 100;
            const std::uint64_t start = currentTimeMs();
            ASSERT_EQ(chooseMove(r, results[timed]), 1);
            tookMs[timed] = currentTimeMs() - start;
            ASSERT_LT(mainSearch().nodeCount, 3u * 65536) << "the budget ends the search before the third poll";
        }
        const std::uint64_t hold = searchLimits(request(30).clock, settingsStrength()).time.holdMs;
        EXPECT_EQ(hold, 0u);
        ThinkRequest timed = request(30);
        timed.clock.timed = 1;
        timed.clock.timeLeftCs = 1000;
        timed.clock.incrementMs = 100;
        const std::uint64_t timedHold = searchLimits(timed.clock, settingsStrength()).time.holdMs;
        EXPECT_EQ(timedHold, (10000u / 32 + 100 - DefaultMoveOverheadMs - ClockLagMs) / 2);
        EXPECT_GE(tookMs[1], timedHold);
        EXPECT_EQ(results[1].move, results[0].move);
        EXPECT_EQ(results[1].score, results[0].score);
        EXPECT_EQ(results[1].depth, results[0].depth);
        EXPECT_EQ(results[1].nodes, results[0].nodes);
        EXPECT_EQ(results[1].quiescenceNodes, results[0].quiescenceNodes);

        // A poll that asks for the move ends the wait: it is asked no more after that (the wait
        // asks it about once a millisecond).
        searchtest::freshState();
        support::setUp(fen);
        int polls = 0;
        timed.stopPoll = [](void* context) { return ++*static_cast<int*>(context) >= 3; };
        timed.stopContext = &polls;
        ThinkResult result;
        ASSERT_EQ(chooseMove(timed, result), 1);
        EXPECT_EQ(polls, 3);
        EXPECT_NE(result.move, 0);
    }
}

// Full strength is the search of its own: the limit off, or asked for by the request, the tree
// is the bare deepening's node for node and the caller hears of every line.
TEST_F(LimitedSearchTest, FullStrengthIsTheUnchangedSearch) {
    const char* fen = "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10";
    searchtest::setFen(fen);
    const int bareScore = searchToDepth(mainSearch(), 6);
    const std::uint64_t bareNodes = mainSearch().nodeCount + mainSearch().quiescenceNodeCount;
    struct Case {
        int limitStrength;
        int elo;
        int skillLevel;
        int fullStrength;
        const char* what;
    };
    const Case cases[] = {
        {0, StrengthEloMax, StrengthSkillMax, 0, "the defaults"},
        {0, 1000, StrengthSkillMax, 0, "a rating without the limit"},
        {1, StrengthEloMax, StrengthSkillMax, 0, "the limit at the top of the scale"},
        {1, 1000, 0, 1, "a level, and a request at full strength"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        searchtest::freshState();
        support::setUp(fen);
        settings.limitStrength = c.limitStrength;
        settings.elo = c.elo;
        settings.skillLevel = c.skillLevel;
        ThinkRequest r = request(6);
        r.fullStrength = c.fullStrength;
        int reports = 0;
        r.report = [](const IterationReport&, void* context) { ++*static_cast<int*>(context); };
        r.reportContext = &reports;
        ThinkResult result;
        ASSERT_EQ(chooseMove(r, result), 1);
        EXPECT_EQ(result.score, bareScore);
        EXPECT_EQ(result.nodes + result.quiescenceNodes, bareNodes);
        EXPECT_EQ(reports, 6);
    }
}

// Pondering at a level searches nothing: it would fill the tables for the next search beyond
// what the level was measured with.
TEST_F(LimitedSearchTest, NoPonderingBelowFullStrength) {
    support::setUp(Kiwipete);
    playAt(1600);
    ThinkRequest r = request(30);
    r.pondering = 1;
    ThinkResult result;
    ASSERT_EQ(chooseMove(r, result), 1);
    EXPECT_NE(result.move, 0);
    EXPECT_EQ(result.nodes, 0u);
    EXPECT_EQ(result.depth, 0);
}

// The line a level plays is the one the front end hears of last, with its score, so that it shows
// the move that is played: with one line and with several, whichever line the level chose.
TEST_F(LimitedSearchTest, TheLineOfTheMoveIsReportedLast) {
    struct Heard {
        int reports = 0;
        int score = 0;
        std::vector<Move> pv;
    };
    const char* const fens[] = {
        "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10",
        Kiwipete,
    };
    int otherThanTheFirst = 0;  // choices of a line that was not the search's best
    for (const char* fen : fens) {
        for (const int lines : {1, 3}) {
            for (std::uint32_t seed = 1; seed <= 4; ++seed) {
                SCOPED_TRACE(std::string(fen) + ", lines " + std::to_string(lines) + ", seed " + std::to_string(seed));
                searchtest::freshState();
                support::setUp(fen);
                playAt(1100);
                seedStrengthDraw(seed);
                ThinkRequest r = request(30);
                r.lines = lines;
                Heard heard;
                r.report = [](const IterationReport& report, void* context) {
                    Heard& h = *static_cast<Heard*>(context);
                    ++h.reports;
                    h.score = report.score;
                    h.pv.assign(report.pv, report.pv + report.pvLength);
                };
                r.reportContext = &heard;
                ThinkResult result;
                ASSERT_EQ(chooseMove(r, result), 1);
                ASSERT_GT(heard.reports, 0);
                EXPECT_EQ(heard.pv, std::vector<Move>(result.pv, result.pv + result.pvLength));
                EXPECT_EQ(heard.score, result.score);
                ASSERT_FALSE(heard.pv.empty());
                EXPECT_EQ(heard.pv[0], result.move);
                // What the bare search of the same budget plays, for the count below.
                searchtest::freshState();
                ThinkRequest full = request(30);
                full.fullStrength = 1;
                full.clock.nodes = settingsStrength().nodes;
                ThinkResult best;
                ASSERT_EQ(chooseMove(full, best), 1);
                otherThanTheFirst += best.move != result.move;
            }
        }
    }
    // The choice is not always the best line, or the test would show nothing.
    EXPECT_GT(otherThanTheFirst, 0);
}

// What the level may not do: leave its queen to a pawn, in any of many games.
TEST_F(LimitedSearchTest, NoQueenLeftToAPawn) {
    const char* fen = "rnb1kbnr/pp1ppppp/8/2p5/3Q4/8/PPP1PPPP/RNB1KBNR w KQkq - 0 3";
    for (int elo : {1400, 1800}) {
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("level " + std::to_string(elo) + ", seed " + std::to_string(seed));
            searchtest::freshState();
            support::setUp(fen);
            playAt(elo);
            seedStrengthDraw(seed);
            ThinkResult result;
            ASSERT_EQ(chooseMove(request(30), result), 1);
            ASSERT_NE(result.move, 0);
            // Whatever it played, the queen stands where no pawn takes it for nothing.
            const BoardState before = gameBoard;
            playGameMove(result.move);
            searchtest::freshState();
            searchtest::board = gameBoard;
            EXPECT_LT(searchToDepth(mainSearch(), 4), 300) << support::text(result.move);
            gameBoard = before;
        }
    }
}

}  // namespace
