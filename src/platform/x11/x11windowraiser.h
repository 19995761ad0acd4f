#pragma once

#include "platform/windowraiser.h"
#include "platform/x11/raisestrategy.h"
#include "platform/x11/x11startflags.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;

// Raises notes on X11 through the means the running window manager honours (raisestrategy.h).
// Only the notes shown on the current workspace take part; when no window covers them and they
// stand in order, nothing is sent, but on a Wayland session, where the compositor's own windows
// cannot be seen, every rise sends the means. Otherwise it sends the best means the window manager
// offers, waits for the window manager to answer that it has handled it (where it can tell), looks
// at the stacking a few times in the next second, clears any "demands attention" flag that the
// request caused, and goes on to the next means while the notes are not in front. The means that
// worked is tried first at the next rise. When every means left a note under an application's
// window it says so once on standard error, naming the window manager.
//
// It talks to the X server on a connection of its own: it has to wait there for the server's
// time, and on Qt's connection that event would go to Qt. A moment after the start it learns the
// program's windows there, a few at a time, so that the first rise does not stop the program to
// find each note's frame: their frames, and their state and workspace, which the server tells it
// of whenever they change (PropertyNotify), so that a rise reads again only what changed. Once
// they are learned it costs nothing until a rise, but for reading those events as they come.
class X11WindowRaiser final : public QObject, public WindowRaiser {
    Q_OBJECT
public:
    // `waylandSession`: the X server is XWayland, under a compositor whose own windows it does not
    // list.
    X11WindowRaiser(std::string displayName, bool waylandSession);
    ~X11WindowRaiser() override;
    X11WindowRaiser(const X11WindowRaiser &) = delete;
    X11WindowRaiser &operator=(const X11WindowRaiser &) = delete;

    QList<QWidget *> inView(const QList<QWidget *> &windows) override;
    void raise(const QList<QWidget *> &windows) override;
    // On a connection of its own until the flags have been dealt with (x11startflags.h); a rise
    // meanwhile has them wait while it judges what its means caused.
    void settle(const QList<QWidget *> &windows) override;

private:
    struct Atoms;

    bool connectOnce();
    // Learns the frames and properties of a few of the program's shown windows it does not know
    // yet, and comes again while there are more.
    void learnAhead();
    // Asks the server to tell of changes to the properties of the notes it does not watch yet,
    // whose state and workspace are read again at the next look.
    void watch(const std::vector<std::uint32_t> &notes);
    // Each window's frame, the child of the root that holds it, that `frames_` does not know;
    // `position` is the root's children, bottom to top.
    void findFrames(const std::vector<std::uint32_t> &ids,
        const std::unordered_map<xcb_window_t, std::size_t> &position);
    void readWindowManager();
    // The managed windows, bottom to top, as a rise sees them; `notes` are the program's. Read
    // `again` within a rise, the windows' types and workspaces are taken as they were at its start.
    [[nodiscard]] Stacking readStacking(const std::vector<std::uint32_t> &notes, bool again);
    // Reads the window manager and the stacking at the start of a rise; false without a
    // connection of its own.
    bool readBeforeRise(const QList<QWidget *> &windows);
    // The windows from bottom to top as the X server stacks them; `tree` is the root's QueryTree.
    [[nodiscard]] std::vector<std::uint32_t> inServerOrder(
        std::vector<std::uint32_t> ids, const xcb_query_tree_reply_t *tree);
    void sendCurrentMeans(const Stacking &now);
    void look();
    void clearFlags(const std::vector<std::uint32_t> &notes);
    void sendToRoot(xcb_atom_t type, xcb_window_t window, std::uint32_t d0, std::uint32_t d1,
        std::uint32_t d2, std::uint32_t d3);
    void restackAbove(xcb_window_t window, std::optional<std::uint32_t> sibling, bool synthetic);
    [[nodiscard]] xcb_timestamp_t serverTime();
    // Takes what arrived on the connection.
    void readEvents();
    // Takes one event: the window manager's answer, or a change to a watched note's properties.
    void take(const xcb_generic_event_t *event);
    void readWhenReadable();

    const std::string displayName_;
    const bool waylandSession_;
    xcb_connection_t *connection_ = nullptr;
    std::unique_ptr<Atoms> atoms_;
    xcb_window_t root_ = XCB_NONE;
    // An unmapped window of this connection's own, whose property changes tell the server's time.
    xcb_window_t clock_ = XCB_NONE;

    xcb_window_t windowManager_ = XCB_NONE;
    WindowManagerTraits traits_;
    std::vector<RaiseMeans> means_;
    bool answersFrameExtents_ = false;
    std::optional<RaiseMeans> lastWorked_;
    bool warned_ = false;

    // What a rise read at its start of each window's type and workspace.
    struct Kept {
        bool normalType = true;
        std::optional<std::uint32_t> desktop;
    };
    std::unordered_map<xcb_window_t, Kept> kept_;

    // Each managed window's frame, the child of the root that holds it.
    std::unordered_map<xcb_window_t, xcb_window_t> frames_;

    // A note's state and workspace as last read, and whether the server has told of a change to
    // either since (or nothing was read yet).
    struct Watched {
        std::vector<std::uint32_t> state;
        std::optional<std::uint32_t> desktop;
        bool stateChanged = true;
        bool desktopChanged = true;
    };
    std::unordered_map<xcb_window_t, Watched> watched_;
    // Whether the window manager has answered that it handled the means sent last.
    bool answered_ = false;
    // Note properties read by the last readStacking(): what a rise had to ask for.
    std::size_t noteReads_ = 0;
    QTimer learnTimer_;
    // Looks that found nothing to learn in a row: the second one ends the learning.
    int idleLearns_ = 0;
    std::unique_ptr<QSocketNotifier> events_;

    // The rise under way: the notes it was given, and those it puts in front.
    std::vector<std::uint32_t> everyNote_;
    std::vector<std::uint32_t> notes_;
    Stacking before_;
    // The stacking read at the start of a rise and the notes it was read for, which the raise
    // right after inView() takes.
    Stacking read_;
    std::optional<std::vector<std::uint32_t>> readFor_;
    std::vector<RaiseMeans> order_;
    std::size_t attempt_ = 0;
    std::size_t look_ = 0;
    bool awaitingAnswer_ = false;
    QElapsedTimer sinceSent_;
    QElapsedTimer sinceLook_;
    QTimer lookTimer_;

    X11StartFlags startFlags_;
};
