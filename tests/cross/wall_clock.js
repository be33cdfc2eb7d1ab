// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the WebAssembly programs under Node.js (node -r wall_clock.js program.js), as
// wall_clock_jump.cpp is into the native ones: every reading of the wall clock comes out an hour
// later than the one before; with KESTROVE_WALL_CLOCK_AT_MS set, every reading gives that moment.
// Node.js loads it into the module's threads too. The steady clock (performance.now) stays.
"use strict";
const realNow = Date.now;
const fixed = process.env.KESTROVE_WALL_CLOCK_AT_MS;
let jumps = 0;
Date.now = fixed !== undefined && fixed !== "" ? () => Number(fixed) : () => realNow() + ++jumps * 3600 * 1000;
