// Kestrove: a chess engine. The front end drives it over standard input and output, in the
// dialect its first line chooses.
#include "platform/platform.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"

namespace {

constexpr int FirstLineSize = 255;

}  // namespace

int main(int argc, char** argv) {
    prepareEngine();
    char firstLine[FirstLineSize];
    if (!readInputLine(firstLine, FirstLineSize)) return 0;
    if (asksForUci(firstLine)) return runUci(firstLine);
    return runXboard(argc, argv, firstLine);
}
