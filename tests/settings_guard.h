// Test support: the driver's game-control settings, set to their start-up values for a test and
// put back as the test found them afterwards.
#pragma once

#include "protocol/driver.h"

struct DriverSettings {
    int engineSide, maxDepth, timeLeft, movesPerControl, incrementSeconds, ponderEnabled, postEnabled,
        positionPlayable;

    static DriverSettings current() {
        return {::engineSide, ::maxDepth, ::timeLeft, ::movesPerControl, ::incrementSeconds, ::ponderEnabled,
                ::postEnabled, ::positionPlayable};
    }
    // The values after start-up with a book loaded: the engine plays Black.
    static DriverSettings startup() { return {1, 32, 30000, 0, 0, 0, 1, 1}; }

    void apply() const {
        ::engineSide = engineSide;
        ::maxDepth = maxDepth;
        ::timeLeft = timeLeft;
        ::movesPerControl = movesPerControl;
        ::incrementSeconds = incrementSeconds;
        ::ponderEnabled = ponderEnabled;
        ::postEnabled = postEnabled;
        ::positionPlayable = positionPlayable;
    }
};
