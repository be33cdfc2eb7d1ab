// SPDX-License-Identifier: GPL-3.0-or-later
// Large blocks of memory straight from the operating system, for the transposition tables: they
// come zero-filled, start on a huge-page boundary where the system has huge pages, and go back to
// the system whole when released, so that the memory the process holds follows the tables' size.
#pragma once

#include <cstddef>

// A zero-filled block of the given bytes, or null when the system cannot give it. Its pages may
// only be taken from the system on their first write.
void* allocateBlock(std::size_t bytes);
// Gives a block from allocateBlock back, with the bytes it was asked with.
void releaseBlock(void* block, std::size_t bytes);
// The processors this process may run on, at least 1.
int processorsAvailable();
