// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the numbers of a command: as many as the text holds, each held to a range that the
// engine's arithmetic can take, whatever a front end sends.
#pragma once

// Skips blanks, reads an optionally signed decimal integer at text and moves text past it. The
// value is held to lo..hi (a number too long for any integer type too). Returns 0, with text and
// value unchanged, when no integer starts there.
int readInteger(const char*& text, int lo, int hi, int& value);

// Skips blanks and reads seconds with an optional sign and fraction ("2", "0.2", "-1.5", ".5") as
// milliseconds, digits beyond the third decimal dropped, and moves text past them. The value is
// held to lo..hi. Returns 0, with text and value unchanged, when no digit is there.
int readSecondsAsMs(const char*& text, int lo, int hi, int& value);
