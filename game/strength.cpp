// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/strength.h"

#include <cmath>

#include "game/settings.h"

BookDraw strengthDraw;

namespace {

// The levels measured in games against other engines' rated levels; ratings between two of them
// take a budget on the geometric path between theirs, and a margin and a number of lines on the
// straight one.
struct StrengthAnchor {
    int elo;
    double nodes;
    int lines;
    int marginCp;
};

constexpr StrengthAnchor anchors[] = {
    {StrengthEloMin, 400, 4, 320},
    {1100, 2000, 4, 200},
    {1400, 12000, 4, 100},
    {1600, 24000, 3, 95},
    {1800, 110000, 3, 45},
    // From 2000 up the clock decides at fast time controls, as at full strength; the budget only
    // holds the level down when there is time for much more.
    {2000, 6000000, 1, 0},
    {StrengthEloMax, 12000000, 1, 0},
};
constexpr int AnchorCount = static_cast<int>(sizeof anchors / sizeof anchors[0]);

}  // namespace

StrengthLevel strengthForElo(int elo) {
    if (elo >= StrengthEloMax) return StrengthLevel{0, StrengthEloMax, 0, 1, 0};
    if (elo < StrengthEloMin) elo = StrengthEloMin;
    int i = 0;
    while (i + 2 < AnchorCount && elo >= anchors[i + 1].elo) ++i;
    const StrengthAnchor& low = anchors[i];
    const StrengthAnchor& high = anchors[i + 1];
    const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
    StrengthLevel level{};
    level.limited = 1;
    level.elo = elo;
    level.nodes = static_cast<std::uint64_t>(std::llround(low.nodes * std::pow(high.nodes / low.nodes, t)));
    level.lines = static_cast<int>(std::lround(low.lines + (high.lines - low.lines) * t));
    level.marginCp = static_cast<int>(std::lround(low.marginCp + (high.marginCp - low.marginCp) * t));
    return level;
}

int skillLevelElo(int skillLevel) {
    if (skillLevel < 0) skillLevel = 0;
    if (skillLevel > StrengthSkillMax) skillLevel = StrengthSkillMax;
    return StrengthEloMin + (StrengthEloMax - StrengthEloMin) * skillLevel / StrengthSkillMax;
}

StrengthLevel settingsStrength() {
    return strengthForElo(settings.limitStrength ? settings.elo : skillLevelElo(settings.skillLevel));
}

void seedStrengthDraw(std::uint32_t seed) { seedBookDraw(strengthDraw, seed); }

int chooseStrengthLine(const int* scores, int count, int marginCp, BookDraw& draw) {
    int chosen = 0;
    long long chosenValue = 0;
    for (int i = 0; i < count; ++i) {
        // A number from 0 to marginCp, each as likely as the next.
        const long long raise = static_cast<long long>(nextBookDraw(draw)) * (marginCp + 1) / (BookDrawMax + 1);
        const long long value = static_cast<long long>(scores[i]) + raise;
        if (i == 0 || value > chosenValue) {
            chosen = i;
            chosenValue = value;
        }
    }
    return chosen;
}

void recordStrengthLine(const IterationReport& report, void* context) {
    StrengthLines& lines = *static_cast<StrengthLines*>(context);
    if (report.line >= 1 && report.line <= StrengthLinesMax && report.pvLength > 0) {
        if (report.depth != lines.runningDepth) {
            lines.runningDepth = report.depth;
            lines.runningCount = 0;
        }
        // Each iteration reports its lines in order, each once.
        if (report.line == lines.runningCount + 1) {
            keepReportedLine(lines.running[lines.runningCount++], report);
            const int wanted = report.lines < StrengthLinesMax ? report.lines : StrengthLinesMax;
            if (lines.runningCount == wanted) {
                lines.doneDepth = lines.runningDepth;
                lines.doneCount = lines.runningCount;
                for (int i = 0; i < lines.doneCount; ++i) lines.done[i] = lines.running[i];
            }
        }
    }
    if (lines.forward != nullptr && report.line <= lines.forwardLines) {
        IterationReport passed = report;
        if (passed.lines > lines.forwardLines) passed.lines = lines.forwardLines;
        lines.forward(passed, lines.forwardContext);
    }
}

const StrengthLine* strengthChoiceLines(const StrengthLines& lines, int& count) {
    if (lines.doneCount > 0) {
        count = lines.doneCount;
        return lines.done;
    }
    count = lines.runningCount;
    return lines.running;
}
