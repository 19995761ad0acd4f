#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How Pemblet asks an X11 window manager to put its notes in front of other applications'
// windows without activating them, and how it tells whether that worked. Plain logic: the X11
// side (x11windowraiser.*) reads the window manager and the stacking and sends the requests.
//
// A plain restack request (XRaiseWindow) is what the protocol offers, but most window managers
// guard against focus stealing and refuse it from a client that the user has not touched lately.
// What each means did, measured on Debian 12 under Xvfb with two notes under a terminal the user
// works in (R: in front, focus kept, no flag; F: refused and the note flagged demanding attention;
// f: in front but flagged; -: ignored or not in front; A: in front but the note took the focus;
// n/a: not offered), and the means Pemblet ends up using:
//
// clang-format off
// | window manager        | plain | pager | sibling | above | time | used    |
// |-----------------------|-------|-------|---------|-------|------|---------|
// | openbox 3.6           | R     | R     | R       | R     | R    | pager   |
// | mutter 43, muffin 5.6 | F     | R     | F       | R     | R    | pager   |
// | metacity 3.46         | F     | R     | F       | -     | R    | pager   |
// | kwin_x11 5.27         | F     | R     | R       | -     | R    | pager   |
// | icewm 3.3             | f     | R (1) | R       | R     | f    | pager   |
// | fluxbox 1.3           | -     | - (2) | -       | R     | n/a  | above   |
// | xfwm4 4.18            | A     | n/a   | R       | - (3) | A    | sibling |
// | marco 1.26            | F     | n/a   | F       | - (4) | R    | time    |
// clang-format on
//
// pager: _NET_RESTACK_WINDOW with source indication 2 (a pager's), above a sibling; (1) without
//   a sibling icewm flags the note; (2) fluxbox announces it but puts the note below the sibling.
//   KWin 5.27 sinks a window it is asked to restack above the window just below it (it files the
//   window under itself, at the bottom), so there a note already in place is left out of a
//   restack: the note the user drags during a rise, say.
// sibling: the ICCCM synthetic ConfigureRequest above a sibling, which xfwm4 obeys as a restack
//   (one without a sibling it turns into an activation).
// above: _NET_WM_STATE_ABOVE set, then removed; (3) xfwm4 then puts the note under the focused
//   window, (4) marco back where it was.
// time: the note's _NET_WM_USER_TIME set to the server's time now, then a plain restack. marco
//   honours a restack only from a window whose user time is newer than the active window's. Since
//   that also tells the window manager the user was active just now, it is tried first only where
//   no restack message is announced.
// Which means a window manager offers is read from _NET_SUPPORTED, and the first one tried is the
// one its announcements point to, so that the first rise needs no second attempt; whether one
// worked, from the server's stacking and the notes' states afterwards. Two are known by name,
// since nothing they announce tells: xfwm4 activates a window it is asked to restack without a
// sibling, and fluxbox sinks a note it is asked to restack as a pager.
//
// On a Wayland session (the X server is XWayland) the compositor's native windows are no X11
// windows: the stacking shows none of them, so nothing tells whether one covers a note. Every rise
// there sends the means, and each note goes to the top of its layer in turn, with no sibling,
// since the topmost X11 window may lie under a native one. Seen under the Wayland sessions of
// mutter 43 and KWin 5.27, with a native window over the notes that the user types into: pager
// without a sibling R under both; above R under mutter, - under KWin; plain F under mutter, R
// under KWin (docs/architecture.md, "How a rise decides on a Wayland session").
enum class RaiseMeans {
    RestackAsPager,
    ConfigureAboveSibling,
    StateAboveToggle,
    FreshUserTime,
    Plain,
};

[[nodiscard]] const char *raiseMeansName(RaiseMeans means);

// What the running window manager says of itself.
struct WindowManagerTraits {
    bool present = false; // an EWMH window manager runs (_NET_SUPPORTING_WM_CHECK)
    std::string name; // its _NET_WM_NAME
    bool restackWindow = false;
    bool stateAbove = false;
    bool userTime = false;
    // The X server is XWayland: the compositor's own windows are not in the stacking.
    bool waylandSession = false;
};

// The means to try, best first. Without a window manager a plain request is obeyed as it is.
[[nodiscard]] std::vector<RaiseMeans> raiseMeansFor(const WindowManagerTraits &wm);

// What the X11 side reads of one managed window.
struct WindowFacts {
    std::uint32_t id = 0;
    bool note = false;
    bool normalType = true; // no window type, or a normal or dialog window
    bool hidden = false; // _NET_WM_STATE_HIDDEN: minimised, or shaded
    bool keptAbove = false; // _NET_WM_STATE_ABOVE or _NET_WM_STATE_STAYS_ON_TOP
    bool fullscreen = false;
    bool demandsAttention = false;
    std::optional<std::uint32_t> desktop; // _NET_WM_DESKTOP; 0xFFFFFFFF is every desktop
};

// One managed window in the stacking, as far as a rise cares.
struct StackedWindow {
    std::uint32_t id = 0;
    // An application's window that a note must stand in front of: a normal or dialog window on
    // the current workspace, not minimised, not kept above others, not full screen. Never a note.
    bool ordinary = false;
    bool demandsAttention = false;
    bool keptAbove = false;
    // On the current workspace and not minimised: a note that is not shown is left where it is.
    bool shown = true;
    // An application's window shown and kept above the others or full screen: notes stay under it.
    bool overNotes = false;
};
// Bottom to top, as _NET_CLIENT_LIST_STACKING lists them.
using Stacking = std::vector<StackedWindow>;

// The window as a rise sees it, on `currentDesktop` (_NET_CURRENT_DESKTOP, if told). A window
// manager that has told no current workspace yet shows the first: mutter's Wayland session sets
// none on XWayland's root until the first switch.
[[nodiscard]] StackedWindow classify(
    const WindowFacts &facts, std::optional<std::uint32_t> currentDesktop);

// The notes a rise puts in front, in their order: those the window manager lists as shown on the
// current workspace. When it lists none of them, it keeps no list the rise could judge by, and
// all are taken.
[[nodiscard]] std::vector<std::uint32_t> notesToRaise(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes);

// Some note stands below an application's window: a rise needs a means, and what happens to it
// tells whether that means works. Otherwise nothing is sent, not even for notes out of order among
// themselves: the user may be typing in the one on top, and a window manager may sink a note it
// is asked to restack above the active window (KWin puts it at the bottom).
[[nodiscard]] bool notesCovered(const Stacking &stacking, const std::vector<std::uint32_t> &notes);

// Whether a rise must send a means at all: some note is covered, or may be, on a Wayland session.
[[nodiscard]] bool riseNeeded(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes, bool waylandSession);

// The window a note is stacked above with a means that needs a sibling: the note before it, and
// for the first note the topmost application window; nothing when there is none.
[[nodiscard]] std::optional<std::uint32_t> siblingFor(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes, std::size_t index);

// One request of a rise: the note, and the window to stack it above.
struct RestackRequest {
    std::uint32_t note = 0;
    std::optional<std::uint32_t> sibling;
    bool operator==(const RestackRequest &) const = default;
};

// The requests that `means` takes to put `notes` in front, in order, from `stacking`, under the
// window manager `wm`. KWin sinks a window restacked above the one just below it: there a note
// that already stands just above its sibling (nothing shown between them but windows the rise
// does not judge), once the requests before it are carried out as KWin carries them out, is left
// alone, as is a note the user drags in front of the others. Other window managers take each
// request alone, some (openbox) raising the note to the top. On a Wayland session every note goes
// in turn to the top (with no sibling), since what stands over the notes there cannot be seen;
// but under a window kept above or full screen, as on X11.
[[nodiscard]] std::vector<RestackRequest> restackPlan(const Stacking &stacking,
    const std::vector<std::uint32_t> &notes, RaiseMeans means, const WindowManagerTraits &wm);

enum class RaiseOutcome {
    // Every note stands in front, in order, under the windows kept above, none flagged nor kept
    // above by the rise (a note the user keeps above stays so).
    Risen,
    Pending, // not yet: the window manager may still be at it
    Refused, // a note was flagged, or the time is up
};

// What a look at the stacking after a means was sent tells.
struct RaiseVerdict {
    RaiseOutcome outcome = RaiseOutcome::Pending;
    // The notes that demand attention now and did not before the rise: the flags the means
    // caused, to be taken back at once.
    std::vector<std::uint32_t> flagsToClear;
};

// Judges the stacking `after` a means was sent, against the one `before` the rise. Notes that the
// window manager does not list are left out; `final` is the last look.
[[nodiscard]] RaiseVerdict judgeRaise(const Stacking &before, const Stacking &after,
    const std::vector<std::uint32_t> &notes, bool final);

// The means to try at one rise: the one that last worked first, then the rest in their order.
[[nodiscard]] std::vector<RaiseMeans> meansInOrder(
    const std::vector<RaiseMeans> &means, std::optional<RaiseMeans> lastWorked);

// Of `means`, those that keep the notes under a window kept above the others or full screen in
// `stacking`: the toggle of the "above" state takes a note into that window's layer, in front of
// it for a moment, and under some window managers (fluxbox) for good.
[[nodiscard]] std::vector<RaiseMeans> meansWithin(
    std::vector<RaiseMeans> means, const Stacking &stacking);
