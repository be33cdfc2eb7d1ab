// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's options: one table of what a front end may set. UCI lists it as "option" lines and
// the second xboard dialect as "feature option" lines; "setoption", "option", "memory", "cores"
// and the command line all read values through the same checks, and a value the engine cannot
// take is refused with one message while the option keeps the value it had.
#pragma once

enum OptionKind : int { SpinOption, CheckOption, ButtonOption };

// The dialects that list an option, as bits.
inline constexpr int InUci = 1;
inline constexpr int InProtocol2 = 2;
inline constexpr int InAnyDialect = InUci | InProtocol2;

// How a dialect speaks to the user about an option: news of what a setting gave, and refusals,
// each handed one line of text without the dialect's prefix or line end.
struct OptionVoice {
    void (*note)(const char* text);
    void (*refuse)(const char* text);
    int checkWords;  // 1: a check value is spoken of as true/false (UCI); 0: as 1/0
};

struct EngineOption {
    const char* name;
    OptionKind kind;
    int dialects;      // where it is listed (InUci, InProtocol2)
    int defaultValue;  // a check: 0 or 1; a button: 0
    int min;           // a spin's range; a check's is 0..1
    int max;
    const char* counts;  // what a spin's value counts, as its refusal says it ("a number of megabytes")
    int* value;          // where the value is kept; null when apply keeps it, and for a button
    // Puts a value that passed the checks into effect (after it is kept); null when keeping it is
    // all. A button's is called with 0.
    void (*apply)(int value, const OptionVoice& voice);
    int keptAcrossSessions;  // 1: a new session keeps what was set (the command line sets it)
};

// What the options set that the dialects read when they search.
struct OptionSettings {
    int multiPv;      // best lines an analysis reports
    int ownBook;      // the engine plays from its book
    int ponder;       // UCI: the front end may ask for pondering
    int analyseMode;  // UCI: the front end analyses; the book never answers
};
extern OptionSettings optionSettings;

// The option of that name (compared without regard to case) that one of the given dialects
// lists; null when there is none.
const EngineOption* findOption(const char* name, int dialects);

enum OptionReading : int { OptionValueRead = 0, OptionValueUnreadable = 1, OptionValueOutOfRange = 2 };

// Reads a value for the option from text (blanks around it allowed): a spin a whole number in its
// range, a check true/false or 1/0, a button anything. value is set only when the text is read.
OptionReading readOptionValue(const EngineOption& option, const char* text, int& value);

// Sets the option from text: kept and applied when it reads, else refused in the voice with the
// option called shownName (null: its own name), and nothing changes. Returns 1 when it was set.
int setOption(const EngineOption& option, const char* text, const OptionVoice& voice, const char* shownName);

// The option lines of each dialect, in the table's order: UCI's with their defaults, the second
// dialect's "feature option" lines with the values in effect.
void printUciOptions();
void printProtocol2Options();

// Every option a session does not keep back to its default, as a new session starts.
void resetSessionOptions();
