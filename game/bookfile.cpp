// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the opening book. An installed engine is started from any directory, so besides the
// working directory it looks in the data folder that the installation puts beside its own folder;
// the two are found relative to each other so that an installed tree still works after a move.
#include "game/bookfile.h"

#include <cstdio>
#include <cstring>

#include "platform/program_path.h"

// The data folder relative to the folder the program is installed in; the build sets it from the
// install layout.
#ifndef KESTROVE_DATA_FROM_PROGRAM
#define KESTROVE_DATA_FROM_PROGRAM "../share/kestrove"
#endif

namespace {

char engineBook[BookPathLimit] = "kesbook.pgn";
int engineHasBook = 1;

int isSeparator(char c) { return c == '/' || c == '\\'; }

int readable(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return 0;
    std::fclose(file);
    return 1;
}

// Copies text into buffer; 0 when it does not fit.
int copyPath(const char* text, char* buffer, int size) {
    const std::size_t length = std::strlen(text);
    if (length + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, text, length + 1);
    return 1;
}

}  // namespace

int installedBookPath(const char* programFile, const char* dataFolder, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    if (programFile == nullptr || dataFolder == nullptr) return 0;
    // The folder is everything before the last separator; a Windows path keeps its backslashes.
    int length = -1;
    char separator = '/';
    for (int i = 0; programFile[i] != '\0'; ++i) {
        if (isSeparator(programFile[i])) {
            length = i;
            separator = programFile[i];
        }
    }
    if (length < 0) return 0;
    // What ".." never removes: "/" of an absolute path, "C:\" of a Windows drive.
    int root = 0;
    if (isSeparator(programFile[0])) {
        root = 1;
    } else if (programFile[0] != '\0' && programFile[1] == ':' && isSeparator(programFile[2])) {
        root = 3;
    }
    if (length < root) length = root;
    if (length + 1 > size) return 0;
    std::memcpy(buffer, programFile, static_cast<std::size_t>(length));

    const char* rest = dataFolder;
    for (int last = 0; !last;) {
        const char* part = rest;
        int partLength = 0;
        while (rest[partLength] != '\0' && !isSeparator(rest[partLength])) ++partLength;
        rest += partLength;
        while (isSeparator(*rest)) ++rest;
        if (partLength == 0 && *rest == '\0') {
            part = BookFileName;
            partLength = static_cast<int>(std::strlen(BookFileName));
            last = 1;
        }
        if (partLength == 0 || (partLength == 1 && part[0] == '.')) continue;
        if (partLength == 2 && part[0] == '.' && part[1] == '.') {
            int start = length;
            while (start > root && !isSeparator(buffer[start - 1])) --start;
            const int parentStep = length - start == 2 && buffer[start] == '.' && buffer[start + 1] == '.';
            if (length > root && !parentStep) {
                length = start > root ? start - 1 : root;  // the part and the separator before it
                continue;
            }
            if (root > 0) continue;  // the parent of the root is the root
        }
        const int needSeparator = length > 0 && !isSeparator(buffer[length - 1]);
        if (length + needSeparator + partLength + 1 > size) {
            buffer[0] = '\0';
            return 0;
        }
        if (needSeparator) buffer[length++] = separator;
        std::memcpy(buffer + length, part, static_cast<std::size_t>(partLength));
        length += partLength;
    }
    buffer[length] = '\0';
    return 1;
}

BookSource chooseBookFile(const char* givenFile, const char* programFile, char* buffer, int size) {
    if (size <= 0) return BookNone;
    buffer[0] = '\0';
    if (givenFile != nullptr) {
        if (!copyPath(givenFile, buffer, size)) return BookUnreadable;
        return readable(givenFile) ? BookGiven : BookUnreadable;
    }
    if (readable(BookFileName)) {
        copyPath(BookFileName, buffer, size);
        return BookWorkingDirectory;
    }
    if (programFile != nullptr && programFile[0] != '\0' &&
        installedBookPath(programFile, KESTROVE_DATA_FROM_PROGRAM, buffer, size) && readable(buffer)) {
        return BookInstalled;
    }
    buffer[0] = '\0';
    return BookNone;
}

const char* engineBookFile() { return engineHasBook ? engineBook : nullptr; }

BookSource selectEngineBook(const char* givenFile) {
    char program[BookPathLimit];
    programPath(program, BookPathLimit);
    const BookSource source = chooseBookFile(givenFile, program, engineBook, BookPathLimit);
    engineHasBook = source == BookGiven || source == BookWorkingDirectory || source == BookInstalled;
    return source;
}
