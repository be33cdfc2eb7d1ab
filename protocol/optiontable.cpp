// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/optiontable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/settings.h"
#include "game/think.h"
#include "platform/platform.h"
#include "search/hashtable.h"
#include "search/threads.h"

// The largest Hash a front end may ask for. The fuzz targets build with a small one: tables of
// many gigabytes tell nothing about the readers and only exhaust the fuzzer's memory.
#ifndef KESTROVE_MAX_HASH_MB
#define KESTROVE_MAX_HASH_MB LargestHashMegabytes
#endif

// Drives option handling from one table: each row holds an option's range, default, dialects,
// storage address and, for some, a function to run. A name goes through findOption to a row, then
// setOption reads the text against that row, stores the number and runs the row's function, or
// passes a refusal to the caller's voice. The two print functions and the session reset walk the
// same table, so a new row reaches them without further code. The starting values here repeat the
// rows' defaults, which a reset writes back, so change both together.
OptionSettings optionSettings{1, 1, 0, 0};

namespace {

constexpr int MinHashMegabytes = static_cast<int>(SmallestHashMegabytes);
constexpr int MaxHashMegabytes = static_cast<int>(KESTROVE_MAX_HASH_MB);
constexpr int MaxLines = 64;
// A browser page allows as many search threads (Web Workers) as navigator.hardwareConcurrency says.
const int MaxThreads = hostThreadLimit() > 0 && hostThreadLimit() < MaxSearchThreads ? hostThreadLimit() : MaxSearchThreads;

// The size asked for last. xboard sends "memory" before every game: what a size gives is news
// only when it is asked for the first time.
int lastHashAsked = 0;

void applyHash(int megabytes, const OptionVoice& voice) {
    const std::uint64_t asked = static_cast<std::uint64_t>(megabytes);
    const std::uint64_t entries = setHashSize(asked);
    const unsigned long long used = hashMegabytesOf(entries);
    const int repeated = megabytes == lastHashAsked;
    lastHashAsked = megabytes;
    char text[160];
    if (entries != hashEntriesFor(asked)) {
        std::snprintf(text, sizeof text, "Hash %d asked: no memory for it; two tables of %llu entries, %llu MB, stay in use",
                      megabytes, static_cast<unsigned long long>(entries), used);
        voice.note(text);
    } else if (used != asked && !repeated) {
        std::snprintf(text, sizeof text, "Hash %d asked: two tables of %llu entries, %llu MB, in use", megabytes,
                      static_cast<unsigned long long>(entries), used);
        voice.note(text);
    }
}

// As a new game does: the next search of a position repeats the first one exactly.
void applyClearHash(int, const OptionVoice&) {
    forgetSearches();
}

// UCI keeps its existing lines first, in their order; the second dialect sets Hash with "memory",
// Threads with "cores" and pondering with "hard" and "easy".
const EngineOption optionTable[] = {
    {"Hash", SpinOption, InUci, static_cast<int>(DefaultHashMegabytes), MinHashMegabytes, MaxHashMegabytes,
     "a number of megabytes", nullptr, applyHash, 1},
    {"Ponder", CheckOption, InUci, 0, 0, 1, nullptr, &optionSettings.ponder, nullptr, 0},
    {"OwnBook", CheckOption, InAnyDialect, 1, 0, 1, nullptr, &optionSettings.ownBook, nullptr, 0},
    {"Threads", SpinOption, InUci, 1, 1, MaxThreads, "a number", &settings.searchThreads, nullptr, 1},
    {"MultiPV", SpinOption, InAnyDialect, 1, 1, MaxLines, "a number", &optionSettings.multiPv, nullptr, 0},
    {"Clear Hash", ButtonOption, InAnyDialect, 0, 0, 0, nullptr, nullptr, applyClearHash, 0},
    {"UCI_AnalyseMode", CheckOption, InUci, 0, 0, 1, nullptr, &optionSettings.analyseMode, nullptr, 0},
    // The playing strength: a rating while the limit is on, else the skill level.
    {"UCI_LimitStrength", CheckOption, InAnyDialect, 0, 0, 1, nullptr, &settings.limitStrength, nullptr, 1},
    {"UCI_Elo", SpinOption, InAnyDialect, StrengthEloMax, StrengthEloMin, StrengthEloMax, "a rating",
     &settings.elo, nullptr, 1},
    {"Skill Level", SpinOption, InAnyDialect, StrengthSkillMax, 0, StrengthSkillMax, "a number",
     &settings.skillLevel, nullptr, 0},
    // Chess960: set-ups with its castling rights, castling written as the king taking its rook.
    {"UCI_Chess960", CheckOption, InUci, 0, 0, 1, nullptr, &settings.chess960, nullptr, 0},
    // Taken off every time budget, for the lag between the engine and the game's clock.
    {"Move Overhead", SpinOption, InAnyDialect, DefaultMoveOverheadMs, 0, MaxMoveOverheadMs,
     "a number of milliseconds", &settings.moveOverheadMs, nullptr, 1},
};

int isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Folds ASCII letters only, so matching does not depend on the locale.
int lowerCase(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Whether text, blanks around it left out, is word (without regard to case).
int isWord(const char* text, const char* word) {
    while (isBlank(*text)) ++text;
    for (; *word != '\0'; ++text, ++word) {
        // A text shorter than the word stops here too: its terminating zero differs from the
        // word's next letter, so the loop cannot run past the end.
        if (lowerCase(*text) != lowerCase(*word)) return 0;
    }
    while (isBlank(*text)) ++text;
    // Anything but blanks after the word spoils the match, so "true x" is not "true".
    return *text == '\0';
}

// A whole number, blanks around it allowed, held to a magnitude far beyond any range.
int readWholeNumber(const char* text, long long& number) {
    while (isBlank(*text)) ++text;
    const int negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // Rejects empty text, a lone sign and a sign parted from its digits, as in "- 5".
    if (*text < '0' || *text > '9') return 0;
    number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Once the number reaches 2^40, further digits are consumed but not added, so it cannot
        // overflow. Twenty nines stop at 9999999999999, thirteen digits, which is still above any
        // int limit and so is reported as out of range, not unreadable.
        if (number < (1LL << 40)) number = number * 10 + (*text - '0');
    }
    while (isBlank(*text)) ++text;
    if (*text != '\0') return 0;
    if (negative) number = -number;
    return 1;
}

// Builds the message from the row's own range. A check row has a null counts text, so it must take
// the first branch. Overlong input is cut to fit the buffer.
void refusal(const EngineOption& option, const char* text, const OptionVoice& voice, const char* shownName) {
    char message[320];
    const char* name = shownName != nullptr ? shownName : option.name;
    if (option.kind == CheckOption) {
        std::snprintf(message, sizeof message, "%s takes %s, not \"%s\"", name,
                      voice.checkWords ? "true or false" : "1 or 0", text);
    } else {
        std::snprintf(message, sizeof message, "%s takes %s from %d to %d, not \"%s\"", name, option.counts,
                      option.min, option.max, text);
    }
    voice.refuse(message);
}

}  // namespace

const EngineOption* findOption(const char* name, int dialects) {
    for (const EngineOption& option : optionTable) {
        // The dialect mask hides rows: "Threads" is not found when only InProtocol2 is asked for.
        if ((option.dialects & dialects) != 0 && isWord(name, option.name)) return &option;
    }
    return nullptr;
}

OptionReading readOptionValue(const EngineOption& option, const char* text, int& value) {
    switch (option.kind) {
        // A button succeeds without its text being looked at, so setOption cannot refuse one.
        case ButtonOption: value = 0; return OptionValueRead;
        case CheckOption:
            if (isWord(text, "true") || isWord(text, "1")) {
                value = 1;
            } else if (isWord(text, "false") || isWord(text, "0")) {
                value = 0;
            } else {
                return OptionValueUnreadable;
            }
            return OptionValueRead;
        case SpinOption: {
            long long number = 0;
            if (!readWholeNumber(text, number)) return OptionValueUnreadable;
            // The range test comes before the narrowing to int, so the cast cannot change the
            // number.
            if (number < option.min || number > option.max) return OptionValueOutOfRange;
            value = static_cast<int>(number);
            return OptionValueRead;
        }
    }
    return OptionValueUnreadable;
}

int setOption(const EngineOption& option, const char* text, const OptionVoice& voice, const char* shownName) {
    int value = 0;
    if (readOptionValue(option, text, value) != OptionValueRead) {
        refusal(option, text, voice, shownName);
        return 0;
    }
    // Stored before the function runs, so that function can rely on the new setting. Either
    // pointer may be null: Hash has only a function, MultiPV only storage.
    if (option.value != nullptr) *option.value = value;
    if (option.apply != nullptr) option.apply(value, voice);
    return 1;
}

// Prints defaults even after a setting has changed, for example "option name MultiPV type spin
// default 1 min 1 max 64".
void printUciOptions() {
    for (const EngineOption& option : optionTable) {
        if ((option.dialects & InUci) == 0) continue;
        switch (option.kind) {
            case SpinOption:
                std::printf("option name %s type spin default %d min %d max %d\n", option.name, option.defaultValue,
                            option.min, option.max);
                break;
            case CheckOption:
                std::printf("option name %s type check default %s\n", option.name,
                            option.defaultValue ? "true" : "false");
                break;
            case ButtonOption: std::printf("option name %s type button\n", option.name); break;
        }
    }
}

void printProtocol2Options() {
    for (const EngineOption& option : optionTable) {
        if ((option.dialects & InProtocol2) == 0) continue;
        // Rows without storage fall back to their default, which keeps the null pointer from being
        // read.
        const int value = option.value != nullptr ? *option.value : option.defaultValue;
        switch (option.kind) {
            case SpinOption:
                // The current value comes first, then the range: MultiPV set to 3 gives "-spin 3 1
                // 64".
                std::printf("feature option=\"%s -spin %d %d %d\"\n", option.name, value, option.min, option.max);
                break;
            case CheckOption: std::printf("feature option=\"%s -check %d\"\n", option.name, value); break;
            case ButtonOption: std::printf("feature option=\"%s -button\"\n", option.name); break;
        }
    }
}

void resetSessionOptions() {
    for (const EngineOption& option : optionTable) {
        // Writes the default straight to storage without calling apply. That suffices while no row
        // that is reset has both storage and a function; a row with both would need its function
        // run here as well.
        if (!option.keptAcrossSessions && option.value != nullptr) *option.value = option.defaultValue;
    }
}
