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
// Measured on Debian 12 under Xvfb, two notes under a terminal the user works in, each means sent
// for the notes in order (R: in front, focus kept, no flag; F: refused, note flagged demanding
// attention; -: ignored or not in front; A: in front but the note took the focus):
//
// | window manager        | plain | restack as pager | state above, on and off | configure above
// sibling | fresh user time, plain |
// |-----------------------|-------|------------------|-------------------------|-------------------------|------------------------|
// | openbox 3.6           | R     | R                | R                       | R | R | | mutter
// 43, muffin 5.6 | F     | R                | R                       | F                       | R
// | | metacity 3.46         | F     | R                | -                       | F | R | |
// kwin_x11 5.27         | F     | R                | -                       | R | R | | icewm 3.3
// | F (raised) | R (with a sibling; F without) | R          | R                       | F (raised)
// | | fluxbox 1.3           | -     | - (below the sibling) | R                  | - | (no user
// time)         | | xfwm4 4.18            | A     | (not supported)  | - (under the focused)   | R
// | A                      | | marco 1.26            | F     | (not supported)  | - (back where it
// was)   | F                       | R                      |
//
// "Restack as pager" is _NET_RESTACK_WINDOW with source indication 2, above a sibling; "configure
// above sibling" is the ICCCM synthetic ConfigureRequest with a sibling, which xfwm4 honours
// without activating (a sibling-less one it turns into an activation). marco honours nothing but a
// restack from a window whose user time is newer than the active window's, so there the note's
// _NET_WM_USER_TIME is set to the server's time first; since that also tells the window manager
// the user was active just now, it comes last. Which means a window manager offers is read from
// _NET_SUPPORTED; whether it worked is read from the stacking and the notes' states afterwards.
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
};

// The means to try, best first. Without a window manager a plain request is obeyed as it is.
[[nodiscard]] std::vector<RaiseMeans> raiseMeansFor(const WindowManagerTraits &wm);

// One managed window in the stacking, as far as a rise cares.
struct StackedWindow {
    std::uint32_t id = 0;
    // An application's window that a note must stand in front of: a normal or dialog window on
    // the notes' desktop, not minimised, not kept above others, not full screen. Never a note.
    bool ordinary = false;
    bool demandsAttention = false;
    bool keptAbove = false;
};
// Bottom to top, as _NET_CLIENT_LIST_STACKING lists them.
using Stacking = std::vector<StackedWindow>;

// Some note stands below an application's window, or below a note that comes before it: a rise
// has something to show, and what happens to it tells whether a means works.
[[nodiscard]] bool notesCovered(const Stacking &stacking, const std::vector<std::uint32_t> &notes);

// The window a note is stacked above with a means that needs a sibling: the note before it, and
// for the first note the topmost application window; nothing when there is none.
[[nodiscard]] std::optional<std::uint32_t> siblingFor(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes, std::size_t index);

enum class RaiseOutcome {
    Risen, // every note stands in front, in order, none flagged by the rise
    Pending, // not yet: the window manager may still be at it
    Refused, // a note was flagged, or the time is up
};

// Judges the stacking `after` a means was sent, against the one `before` the rise. Notes that the
// window manager does not list are left out; `final` is the last look.
[[nodiscard]] RaiseOutcome judgeRaise(const Stacking &before, const Stacking &after,
    const std::vector<std::uint32_t> &notes, bool final);

// The notes that demand attention in `after` but did not `before`: the flags the rise caused.
[[nodiscard]] std::vector<std::uint32_t> flagsRaised(
    const Stacking &before, const Stacking &after, const std::vector<std::uint32_t> &notes);

// The means to try at one rise: the one that last worked first, then the rest in their order.
[[nodiscard]] std::vector<RaiseMeans> meansInOrder(
    const std::vector<RaiseMeans> &means, std::optional<RaiseMeans> lastWorked);
