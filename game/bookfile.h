// SPDX-License-Identifier: GPL-3.0-or-later
// Which opening book file the engine reads: the one the user names, else kesbook.pgn in the
// working directory, else the one installed with the program.
#pragma once

inline constexpr const char* BookFileName = "kesbook.pgn";
inline constexpr int BookPathLimit = 4096;  // bytes of a book path, the zero included

enum BookSource : int {
    BookNone,              // no book anywhere: the engine plays without one
    BookGiven,             // the file the user named
    BookWorkingDirectory,  // kesbook.pgn in the working directory
    BookInstalled,         // kesbook.pgn in the data folder installed with the program
    BookUnreadable,        // the file the user named cannot be read
};

// The installed book of the program whose file is programFile, when its data folder lies at
// dataFolder relative to the program's folder (for example "../share/kestrove"). The ".." steps
// are taken on the text of the program's folder. Returns 0 when the program's path has no folder
// or the result does not fit.
int installedBookPath(const char* programFile, const char* dataFolder, char* buffer, int size);

// Chooses the book: givenFile when it is not null, else kesbook.pgn in the working directory when
// it can be read, else the installed book of programFile (null or empty when unknown) when it can
// be read. Writes the chosen path into buffer (empty for BookNone).
BookSource chooseBookFile(const char* givenFile, const char* programFile, char* buffer, int size);

// The engine's book file, null when it has none. Until selectEngineBook runs it is kesbook.pgn in
// the working directory.
const char* engineBookFile();

// Chooses the engine's book for good, with this program's own path, and tells where it came from.
BookSource selectEngineBook(const char* givenFile);
