/*
 * Defines the one global position record, zeroed before any code runs.
 */
#include "board/position.h"

BoardState board;
