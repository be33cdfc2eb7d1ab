/*
 * Defines the one settings object that the header's includers share.
 */
#include "game/settings.h"

// Constant defaults fill it before any dynamic initializer runs.
GameSettings settings;
