#pragma once

// The launcher's first step: a start that a running instance can take over is handed to it at
// once, before the Qt libraries are loaded, which would cost most of the start's time.

enum class EarlyHandOver {
    Answered, // the running instance carried the request out; exit 0
    Unanswered, // an instance took the request but gave no answer within its patience
    Left, // for the full program: other arguments, no directory yet, or nobody listening
};

// Tries the hand-over for a start with no arguments (a reopen) or with only --restore.
[[nodiscard]] EarlyHandOver tryEarlyHandOver(int argc, const char *const argv[]);
