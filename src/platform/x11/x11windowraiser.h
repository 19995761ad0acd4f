#pragma once

#include "platform/windowraiser.h"
#include "platform/x11/raisestrategy.h"
#include "platform/x11/x11startflags.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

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
// It talks to the X server on a connection of its own, which it opens at the first rise: it has
// to wait there for the server's time, and on Qt's connection that event would go to Qt. Between
// rises it costs nothing.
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
    void readWindowManager();
    // The managed windows, bottom to top, as a rise sees them; `notes` are the program's. Read
    // `again` within a rise, the windows' types and workspaces are taken as they were at its start.
    [[nodiscard]] Stacking readStacking(const std::vector<std::uint32_t> &notes, bool again);
    // Reads the window manager and the stacking at the start of a rise; false without a
    // connection of its own.
    bool readBeforeRise(const QList<QWidget *> &windows);
    // The windows from bottom to top as the X server stacks them.
    [[nodiscard]] std::vector<std::uint32_t> inServerOrder(std::vector<std::uint32_t> ids);
    void sendCurrentMeans(const Stacking &now);
    void look();
    void clearFlags(const std::vector<std::uint32_t> &notes);
    void sendToRoot(xcb_atom_t type, xcb_window_t window, std::uint32_t d0, std::uint32_t d1,
        std::uint32_t d2, std::uint32_t d3);
    void restackAbove(xcb_window_t window, std::optional<std::uint32_t> sibling, bool synthetic);
    [[nodiscard]] xcb_timestamp_t serverTime();
    // Reads what arrived on the connection; true when the window manager's answer was among it.
    bool readEvents();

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
