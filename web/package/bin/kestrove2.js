#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine under Node.js: UCI or xboard on standard input and output, the arguments as the
// native program takes them (kestrove2 --help).
require("../kestrove2.js");
