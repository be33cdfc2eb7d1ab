// SPDX-License-Identifier: GPL-3.0-or-later
// The byte stream behind standard input, under the line reader of platform_posix.cpp: descriptor 0
// on a POSIX system; in a WebAssembly build the text that the page's messages or Node.js's
// standard input hand to the engine (platform_wasm.cpp).
#pragma once

// Reads at most size bytes into buf, blocking until at least one is there. Returns the number
// read; 0 at end of input or on an error.
int readStream(char* buf, int size);

// Whether a read would not block within timeoutMs (0: now), because text or the end of input (or
// an error, which ends the input too) is there.
bool streamReady(int timeoutMs);
