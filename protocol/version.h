// SPDX-License-Identifier: GPL-3.0-or-later
// The release's version, written here and nowhere else: the build reads it from this line for the
// package, the manual page and the installed names, and every dialect's texts are built from it.
#pragma once

#define KESTROVE_VERSION "5.2.1"

// The name and version the engine gives in every dialect and for --version.
#define KESTROVE_NAME "Kestrove " KESTROVE_VERSION " RV"
