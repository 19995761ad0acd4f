#pragma once

#include <string>

// Ends a start that cannot go on, with status 1: `line` goes to standard error and, when `onScreen`
// and a display can be reached with enough descriptors free for Qt, into a message box as well,
// `advice` after it when the line itself does not say what to do. Whoever started Pemblet from
// a menu sees no terminal.
int endStart(
    int argc, char *argv[], const std::string &line, const std::string &advice, bool onScreen);
