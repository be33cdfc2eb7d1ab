// Kestrove: a chess engine. The front end drives it over standard input and output, in the
// dialect its first line chooses.
#include "game/bookfile.h"
#include "platform/platform.h"
#include "protocol/options.h"
#include "protocol/startup.h"
#include "protocol/xboard.h"

namespace {

constexpr int FirstLineSize = 255;

}  // namespace

int main(int argc, char** argv) {
    // Before anything else, so that --help and a mistyped option answer at once, without input.
    const EngineOptions options = readEngineOptions(argc, argv);
    const char* name = programNameOf(argc > 0 ? argv[0] : nullptr);
    prepareEngine();
    if (!selectEngineBook(options.bookFile, name)) return 2;
    char firstLine[FirstLineSize];
    if (!readInputLine(firstLine, FirstLineSize)) return 0;
    return runXboard(options, firstLine);
}
