// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/linesets.h"

void keepReportedLine(ReportedLine& line, const IterationReport& report) {
    line.depth = report.depth;
    line.score = report.score;
    line.pvLength = report.pvLength < MaxSearchPly ? report.pvLength : MaxSearchPly;
    for (int i = 0; i < line.pvLength; ++i) line.pv[i] = report.pv[i];
}

namespace {

// Best first: the higher score first, and lines of the same score in the order the search found
// them (a later line may score more than an earlier one when its search sees deeper into its move).
void sortBestFirst(ReportedLine* lines, int count) {
    for (int i = 1; i < count; ++i) {
        const ReportedLine line = lines[i];
        int at = i;
        while (at > 0 && lines[at - 1].score < line.score) {
            lines[at] = lines[at - 1];
            --at;
        }
        lines[at] = line;
    }
}

// Sends the set in sets.sent, each line with its rank, and the nodes and time of the latest report.
void sendSet(const LineSets& sets) {
    if (sets.forward == nullptr) return;
    for (int i = 0; i < sets.sentCount; ++i) {
        const ReportedLine& line = sets.sent[i];
        const IterationReport report{line.depth, line.score, sets.nodes, sets.elapsedMs, line.pv, line.pvLength,
                                     i + 1,      sets.sentCount};
        sets.forward(report, sets.forwardContext);
    }
}

int startsAnyOf(Move first, const ReportedLine* lines, int count) {
    for (int i = 0; i < count; ++i) {
        if (lines[i].pvLength > 0 && lines[i].pv[0] == first) return 1;
    }
    return 0;
}

}  // namespace

void startLineSets(LineSets& sets, IterationHook forward, void* forwardContext, int completeCutSets) {
    sets.forward = forward;
    sets.forwardContext = forwardContext;
    sets.completeCutSets = completeCutSets;
    sets.runningDepth = 0;
    sets.runningCount = 0;
    sets.doneCount = 0;
    sets.nodes = 0;
    sets.elapsedMs = 0;
    sets.sentCount = 0;
}

void collectLineSet(const IterationReport& report, void* context) {
    LineSets& sets = *static_cast<LineSets*>(context);
    sets.nodes = report.nodes;
    sets.elapsedMs = report.elapsedMs;
    if (report.pvLength <= 0) return;
    if (report.depth != sets.runningDepth) {
        sets.runningDepth = report.depth;
        sets.runningCount = 0;
    }
    // Each iteration reports its lines in order, each once.
    if (report.line != sets.runningCount + 1 || sets.runningCount >= LineSetMax) return;
    keepReportedLine(sets.running[sets.runningCount++], report);
    const int wanted = report.lines < LineSetMax ? report.lines : LineSetMax;
    if (sets.runningCount < wanted) return;
    sets.doneCount = sets.runningCount;
    for (int i = 0; i < sets.doneCount; ++i) sets.done[i] = sets.running[i];
    sortBestFirst(sets.done, sets.doneCount);
    sets.sentCount = sets.doneCount;
    for (int i = 0; i < sets.sentCount; ++i) sets.sent[i] = sets.done[i];
    sendSet(sets);
    sets.runningCount = 0;
}

const ReportedLine* finishLineSets(LineSets& sets) {
    if (sets.runningCount > 0) {
        int count = sets.runningCount;
        for (int i = 0; i < count; ++i) sets.sent[i] = sets.running[i];
        sortBestFirst(sets.sent, count);
        for (int i = 0; sets.completeCutSets && i < sets.doneCount; ++i) {
            const ReportedLine& earlier = sets.done[i];
            if (earlier.pvLength > 0 && !startsAnyOf(earlier.pv[0], sets.running, sets.runningCount) &&
                count < sets.doneCount) {
                sets.sent[count++] = earlier;
            }
        }
        sets.sentCount = count;
        sendSet(sets);
        sets.runningCount = 0;
    }
    return sets.sentCount > 0 ? &sets.sent[0] : nullptr;
}
