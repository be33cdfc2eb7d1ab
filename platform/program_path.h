// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's own file, for finding what is installed beside it.
#pragma once

// Writes the full path of the running program's file into buffer, zero-terminated, and returns its
// length. Returns 0, leaving buffer empty, when the system cannot tell or the path does not fit.
int programPath(char* buffer, int size);
