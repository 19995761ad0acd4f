#pragma once

// The client's side of the instance socket and where that socket and the instance's lock lie, in
// plain C++ and POSIX: the launcher uses it before any Qt library is loaded, and the full program
// uses it too, so that both always look in the same places.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// pemblet-<16 hex digits>: a hash of the notes directory's device and inode and the user id, so
// that every notes directory of every user has its own socket, every path to one directory (a link,
// a bind mount) names the same socket, as it finds the same lock, and the path stays short. Without
// the directory (it cannot be looked at), the hash is of the path itself. The hash only keeps
// directories apart; who may connect is decided by the directory the socket lies in.
[[nodiscard]] std::string instanceSocketFileName(const std::string &notesDirectory, uid_t user);

// Where the socket of a notes directory may be, best first (all paths absolute and clean): the
// runtime directory when it is ours with mode 0700, the notes directory when it is ours and only we
// can write to it, and <temporaryRoot>/pemblet-<uid> when it is our own directory (not a link) with
// mode 0700, made so when createMissing and nothing better exists. Only paths that fit in a socket
// address are given.
[[nodiscard]] std::vector<std::string> instanceSocketCandidates(const std::string &notesDirectory,
    std::string_view socketName, const std::string &runtimeDirectory,
    const std::string &temporaryRoot, bool createMissing);

// The lock's file name for a notes directory: the socket's name and ".lock", so that every path
// to the directory names one lock.
[[nodiscard]] std::string instanceLockFileName(const std::string &notesDirectory, uid_t user);

// Where the lock of a notes directory lies, in the order a start takes it: in
// <temporaryRoot>/pemblet-<uid>, made when missing, which every start of the user finds whatever
// its environment (a start from su or cron has no XDG_RUNTIME_DIR), and in the runtime directory;
// each only when it is our own directory with mode 0700, as for the socket. Never in the notes
// directory: a sync tool would carry it to another computer, where it would stop a start or be
// removed while this computer's Pemblet holds it.
[[nodiscard]] std::vector<std::string> instanceLockDirectories(
    const std::string &runtimeDirectory, const std::string &temporaryRoot);

// The temporaryRoot that starts give: the directory every user shares.
inline constexpr const char *sharedTemporaryRoot = "/tmp";

enum class HandOver {
    Answered, // the instance carried the request out
    Absent, // there is no socket there
    Refused, // a socket is there, but nobody listens on it
    Unreachable, // the listener is not ours, or its queue is full
    HungUp, // the listener closed the connection without answering
    Quitting, // the instance said it is quitting: its lock is free in a moment
    Unanswered, // no answer within the patience given: it is busy or stopped
};

// What a later start sends, one line: a reopen opens a note, a restore changes nothing. The
// instance answers a request it carried out with `handedOverLine`, and one it will not carry out
// as it is quitting with `quittingLine`.
inline constexpr std::string_view reopenRequestLine = "reopen\n";
inline constexpr std::string_view restoreRequestLine = "restore\n";
inline constexpr std::string_view handedOverLine = "ok\n";
inline constexpr std::string_view quittingLine = "quitting\n";

// How long a start waits for the answer of an instance, which one still launching gives only once
// its saved notes are open.
inline constexpr std::chrono::seconds instanceAnswerPatience{10};

// How long an instance on its way out waits for its last save before it ends without it; a later
// start that hears it is quitting waits that long for its lock, and a little more.
inline constexpr std::chrono::seconds quitPatience{10};

// Connects to the socket, sends one request line and waits up to patience for "ok".
[[nodiscard]] HandOver handOverRequest(
    const std::string &socketPath, std::string_view line, std::chrono::milliseconds patience);
