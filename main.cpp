// Kestrove: a chess engine. The front end drives it over standard input and output.
#include "protocol/xboard.h"

int main(int argc, char** argv) {
    startEngine(argc, argv);
    mainLoop();
    return 0;
}
