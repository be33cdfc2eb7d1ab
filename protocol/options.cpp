// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the engine's command line. A mistyped option that silently did nothing would be a fault
// nobody sees, so anything not understood stops the program with a message and status 2.
#include "protocol/options.h"

#include <cstdlib>
#include <cstring>

#include "protocol/optiontable.h"

namespace {

// A whole number written in digits only, at most limit; 0 for anything else.
int readCount(const char* text, long long limit, int& value) {
    // An empty string has to be refused here: the loop below would pass over it and report 0 as a
    // number that was read.
    if (text == nullptr || *text == '\0') return 0;
    long long number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        number = number * 10 + (*c - '0');
        // Testing after each digit stops a long run of digits before number can overflow. With
        // limit 999999, "1000000" fails on its seventh digit. The limit must itself fit an int,
        // since the cast below relies on it.
        if (number > limit) return 0;
    }
    value = static_cast<int>(number);
    return 1;
}

// An argument that reads as an option: it starts with "-" and is more than the "-" that stands
// for an empty FEN field.
int isOption(const char* text) { return text[0] == '-' && text[1] != '\0'; }

// Matches "--name VALUE" and "--name=VALUE". Sets value (null when the value is missing) and moves
// index past what was used; 0 when the argument is not this option.
int longOption(const char* name, int argc, char** argv, int& index, const char*& value) {
    const char* text = argv[index];
    const std::size_t length = std::strlen(name);
    // Matching the name's length alone is not enough, so the character after it decides:
    // "--hash=64" and "--hash" are this option, while "--hashes" is left for the final
    // unknown-option message.
    if (std::strncmp(text, name, length) != 0) return 0;
    if (text[length] == '=') {
        value = text + length + 1;
    } else if (text[length] == '\0') {
        // The next argument is taken whatever it looks like, so "--hash -v" gives hash the value
        // "-v" and -v is not seen as an option. The increment goes through the reference and moves
        // the caller's loop on as well. With "=" and nothing after it the value is an empty
        // string, not null.
        value = index + 1 < argc ? argv[++index] : nullptr;
    } else {
        return 0;
    }
    return 1;
}

// Records the error and hands back a copy for parseOptions to return. The format must hold exactly
// one %s for detail; messages with nothing to quote therefore end in "%s" and pass "". snprintf
// cuts a text too long for options.error.
EngineOptions failWith(EngineOptions& options, const char* format, const char* detail) {
    options.action = OptionsError;
    std::snprintf(options.error, sizeof options.error, format, detail);
    return options;
}

// The value of --hash or --threads, read and checked as the front ends' option of that name is;
// the message names the option's range.
int readTableValue(const char* optionName, const char* what, const char* text, int& value, EngineOptions& options) {
    // The name must be one findOption knows, because the result is dereferenced at once. The text
    // must not be null, since it is printed on failure; callers deal with a missing value first.
    const EngineOption& option = *findOption(optionName, InAnyDialect);
    if (readOptionValue(option, text, value) == OptionValueRead) return 1;
    options.action = OptionsError;
    // Written here and not through failWith, which has room for one detail only; this message
    // needs the range as well.
    std::snprintf(options.error, sizeof options.error, "%s from %d to %d, not '%s'", what, option.min, option.max,
                  text);
    return 0;
}

}  // namespace

// Reads the arguments from left to right in one pass and neither prints nor exits;
// readEngineOptions acts on the result. The first error, help or version request ends the pass, so
// later arguments go unread. A repeated value option overwrites the earlier value.
EngineOptions parseOptions(int argc, char** argv) {
    EngineOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            options.action = OptionsHelp;
            return options;
        }
        if (std::strcmp(arg, "-v") == 0 || std::strcmp(arg, "--version") == 0) {
            options.action = OptionsVersion;
            return options;
        }
        if (std::strcmp(arg, "-sd") == 0) {
            options.fixedDepth = 1;
            // Both the depth and the position are optional. An argument that reads as an option
            // ends them: in "-sd -5" no depth is taken, and "-5" is refused on the next round as
            // an unknown option.
            if (i + 1 < argc && !isOption(argv[i + 1])) {
                if (!readCount(argv[++i], 999999, options.depth)) {
                    return failWith(options, "-sd needs a depth in plies, a whole number, not '%s'", argv[i]);
                }
                // The position may come as one argument or as its fields, unquoted.
                std::size_t length = 0;
                while (i + 1 < argc && !isOption(argv[i + 1])) {
                    const char* field = argv[++i];
                    const std::size_t fieldLength = std::strlen(field);
                    // Counts the text so far, a separating blank unless this is the first field,
                    // the new field and the final zero. After "8/8" (length 3), the field "w"
                    // needs 3 + 1 + 1 + 1 = 6 bytes.
                    if (length + (length > 0) + fieldLength + 1 > sizeof options.fen) {
                        return failWith(options, "the -sd position is too long: '%s'", field);
                    }
                    if (length > 0) options.fen[length++] = ' ';
                    // The extra byte copies the field's own zero, so fen is terminated after each
                    // field; the next field's blank overwrites that zero.
                    std::memcpy(options.fen + length, field, fieldLength + 1);
                    length += fieldLength;
                }
            }
            continue;
        }
        if (longOption("--book", argc, argv, i, value)) {
            if (value == nullptr || *value == '\0') return failWith(options, "--book needs a file%s", "");
            // Only the pointer is kept, so argv must outlive the options.
            options.bookFile = value;
            continue;
        }
        if (longOption("--hash", argc, argv, i, value)) {
            if (value == nullptr) return failWith(options, "--hash needs a size in MiB%s", "");
            if (!readTableValue("Hash", "--hash needs a size in MiB", value, options.hashMegabytes, options)) {
                return options;
            }
            continue;
        }
        if (longOption("--threads", argc, argv, i, value)) {
            if (value == nullptr) return failWith(options, "--threads needs a number of threads%s", "");
            if (!readTableValue("Threads", "--threads needs a number of threads", value, options.threads, options)) {
                return options;
            }
            continue;
        }
        if (longOption("--elo", argc, argv, i, value)) {
            if (value == nullptr) return failWith(options, "--elo needs a rating%s", "");
            if (!readTableValue("UCI_Elo", "--elo needs a rating", value, options.elo, options)) return options;
            continue;
        }
        if (longOption("--move-overhead", argc, argv, i, value)) {
            if (value == nullptr) return failWith(options, "--move-overhead needs a number of milliseconds%s", "");
            if (!readTableValue("Move Overhead", "--move-overhead needs a number of milliseconds", value,
                                options.moveOverheadMs, options)) {
                return options;
            }
            continue;
        }
        // The word testing frameworks start an engine with to read its signature and speed. The
        // node count holds for the default settings only, so nothing else may come with it.
        if (std::strcmp(arg, "bench") == 0) {
            // A count of 2 means the program name and this word, so "--hash 64 bench" is refused
            // as well as "bench --hash 64".
            if (argc != 2) return failWith(options, "%s takes no other argument", arg);
            options.action = OptionsBench;
            return options;
        }
        if (isOption(arg)) return failWith(options, "unknown option '%s'", arg);
        // Reached by words without a leading dash, and by a lone "-" that does not follow -sd,
        // since isOption does not count it as an option.
        return failWith(options, "unexpected argument '%s'", arg);
    }
    return options;
}

// Returns the part after the last slash or backslash, as a pointer into argv0:
// "/usr/games/kestrove" gives "kestrove". A null or empty argv0, or one ending in a separator,
// gives the fixed name.
const char* programNameOf(const char* argv0) {
    if (argv0 == nullptr || *argv0 == '\0') return "kestrove";
    const char* name = argv0;
    for (const char* c = argv0; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') name = c + 1;
    }
    return *name != '\0' ? name : "kestrove";
}

void printUsage(std::FILE* out, const char* programName) {
    // The ranges and defaults are those the options are checked against.
    const EngineOption& hash = *findOption("Hash", InAnyDialect);
    const EngineOption& threads = *findOption("Threads", InAnyDialect);
    const EngineOption& elo = *findOption("UCI_Elo", InAnyDialect);
    const EngineOption& overhead = *findOption("Move Overhead", InAnyDialect);
    // The arguments below must keep the order of the conversions in the text. elo.max comes twice,
    // as the top of the range and as the full-strength default, and hash.defaultValue serves again
    // in the closing example.
    std::fprintf(out,
                 "Usage: %s [OPTION]...\n"
                 "  or:  %s bench\n"
                 "A chess engine. A front end (xboard, PyChess, Scid, ...) starts it and talks to\n"
                 "it over standard input and output.\n"
                 "\n"
                 "  -sd [DEPTH [FEN]]  search at most DEPTH plies, with no clock; with a FEN\n"
                 "                     position, set it up and wait in force mode\n"
                 "  --book=FILE        read the opening book from FILE\n"
                 "  --hash=MB          memory for the transposition tables, in MiB (%d to\n"
                 "                     %d; the default is %d)\n"
                 "  --threads=N        search with N threads (%d to %d; the default is %d)\n"
                 "  --elo=N            play at the strength of a rating N (%d to %d; %d is\n"
                 "                     full strength, the default)\n"
                 "  --move-overhead=MS take MS milliseconds off every time budget, for the lag\n"
                 "                     between the engine and the game's clock (%d to %d; the\n"
                 "                     default is %d; the classic xboard dialect has none)\n"
                 "  bench              search the bench positions, print their node count (the\n"
                 "                     line Bench: N) and the speed in nodes per second, and exit\n"
                 "  -h, --help         print this help and exit\n"
                 "  -v, --version      print the version and exit\n"
                 "\n"
                 "A long option's value may also come as the next argument: --hash %d.\n"
                 "Without --book the engine reads kesbook.pgn from the working directory, else\n"
                 "the book installed with it, else it plays without a book. The manual page is\n"
                 "%s(6).\n",
                 programName, programName, hash.min, hash.max, hash.defaultValue, threads.min, threads.max,
                 threads.defaultValue, elo.min, elo.max, elo.max, overhead.min, overhead.max, overhead.defaultValue,
                 hash.defaultValue, programName);
}

// Turns the parsed action into its effect. Help and version print to stdout and exit with 0, an
// error goes to stderr and exits with 2, so the caller gets control back only for a run or a
// bench.
EngineOptions readEngineOptions(int argc, char** argv) {
    const EngineOptions options = parseOptions(argc, argv);
    const char* name = programNameOf(argc > 0 ? argv[0] : nullptr);
    switch (options.action) {
        // std::exit does not return, so these cases need no break.
        case OptionsHelp: printUsage(stdout, name); std::exit(0);
        case OptionsVersion: std::printf("%s\n", EngineVersion); std::exit(0);
        case OptionsError:
            std::fprintf(stderr, "%s: %s (see %s --help)\n", name, options.error, name);
            std::exit(2);
        case OptionsRun:
        case OptionsBench: break;
    }
    return options;
}
