/*
 * Asks the window manager to drop the demands-attention state from watched windows, driven by
 * property events on a private xcb connection. watch() subscribes to the windows and looks at each
 * once; after that readEvents() looks again whenever a state changes. Two timers can end the watch
 * through finish(): quiet_, which settleIfDone() starts when the window manager has answered, all
 * windows were shown and no hold is on, and longest_, which starts with the notifier. A set
 * notifier_ means a watch is running, while connection_ outlives it and serves the next one.
 */
#include "platform/x11/x11startflags.h"

#include "platform/x11/xcbcalls.h"

#include <QSocketNotifier>

using namespace xcbCalls;

namespace {

constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t sourceApplication = 1;
constexpr std::uint32_t wmStateNormal = 1;

} // namespace

struct X11StartFlags::Atoms {
    xcb_atom_t supportingWmCheck;
    xcb_atom_t supported;
    xcb_atom_t state;
    xcb_atom_t demandsAttention;
    xcb_atom_t wmState;
    xcb_atom_t requestFrameExtents;
    xcb_atom_t frameExtents;

    explicit Atoms(xcb_connection_t *connection)
        : supportingWmCheck(internAtom(connection, "_NET_SUPPORTING_WM_CHECK")),
          supported(internAtom(connection, "_NET_SUPPORTED")),
          state(internAtom(connection, "_NET_WM_STATE")),
          demandsAttention(internAtom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION")),
          wmState(internAtom(connection, "WM_STATE")),
          requestFrameExtents(internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS")),
          frameExtents(internAtom(connection, "_NET_FRAME_EXTENTS"))
    { }
};

X11StartFlags::X11StartFlags(std::string displayName) : displayName_(std::move(displayName))
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, &X11StartFlags::finish);
    longest_.setSingleShot(true);
    longest_.setInterval(longestMs);
    connect(&longest_, &QTimer::timeout, this, &X11StartFlags::finish);
}

X11StartFlags::~X11StartFlags()
{
    // finish() still uses the connection, and it drops the notifier before the socket under it is
    // closed.
    finish();
    disconnect();
}

void X11StartFlags::disconnect()
{
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
}

bool X11StartFlags::connectOnce()
{
    if (connection_)
        return true;
    connection_ = connectToDisplay(displayName_, root_);
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
    }
    atoms_ = std::make_unique<Atoms>(connection_);
    // Without a window manager nobody flags a note.
    if (values(connection_, request(connection_, root_, atoms_->supportingWmCheck, 1)).empty()) {
        disconnect();
        return false;
    }
    // The window manager writes the frame extents on this unmapped window, and the property mask
    // turns that write into an event for readEvents().
    clock_ = xcb_generate_id(connection_);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, clock_, root_, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return true;
}

void X11StartFlags::watch(const std::vector<std::uint32_t> &windows)
{
    if (windows.empty() || !connectOnce())
        return;
    // A watch under way keeps its deadline: windows added 20 s in get the remaining 10 s, not a
    // fresh 30.
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(
            xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &X11StartFlags::readEvents);
        longest_.start();
    }
    // Selected before the first look below, so that a change made after that look still arrives as
    // an event. The structure mask brings the destroy events.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (const std::uint32_t window : windows) {
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        watched_.insert(window);
        unshown_.insert(window);
    }
    // The window manager handles requests in order: once it has told the frame extents of this
    // connection's window, it has dealt with the maps and the activation sent before. One that
    // does not answer that request is given the longest watch.
    answered_ = false;
    if (contains(values(connection_, request(connection_, root_, atoms_->supported, 4096)),
            atoms_->requestFrameExtents))
        sendToRoot(connection_, root_, atoms_->requestFrameExtents, clock_, {0, 0, 0, 0});
    // A flag set before the subscription brings no event, so each window is read once here.
    for (const std::uint32_t window : windows) {
        if (!look(window))
            forget(window);
    }
    xcb_flush(connection_);
    // Waiting for replies may have moved events from the socket into xcb's queue, where the
    // notifier does not notice them; they are drained by hand.
    readEvents();
}

void X11StartFlags::hold(bool held)
{
    if (held_ == held)
        return;
    // Kept even when no watch is on, so that one begun during a hold leaves the flags alone too.
    held_ = held;
    if (!notifier_)
        return;
    if (held) {
        // A countdown left running could end the watch during the hold, and the flags set
        // meanwhile would stay.
        quiet_.stop();
        return;
    }
    // A copy, since forget() erases from watched_ during the loop.
    const std::vector<xcb_window_t> windows(watched_.begin(), watched_.end());
    for (const xcb_window_t window : windows) {
        if (!look(window))
            forget(window);
    }
    xcb_flush(connection_);
    settleIfDone();
}

void X11StartFlags::forget(xcb_window_t window)
{
    watched_.erase(window);
    unshown_.erase(window);
}

bool X11StartFlags::look(xcb_window_t window)
{
    // Both properties are requested before either reply is awaited, which saves a round trip.
    const auto stateCookie = request(connection_, window, atoms_->state, 32);
    const auto wmStateCookie = request(connection_, window, atoms_->wmState, 2);
    auto stateReply = own(xcb_get_property_reply(connection_, stateCookie, nullptr));
    const std::vector<std::uint32_t> wmState = values(connection_, wmStateCookie);
    // A window that is gone answers with an error, not a reply.
    if (!stateReply)
        return false;
    // Having been shown once is enough: a window minimised later is not put back into unshown_
    // here.
    if (!wmState.empty() && wmState.front() == wmStateNormal)
        unshown_.erase(window);
    std::vector<std::uint32_t> state;
    // A property that is not set comes back with format 0 and leaves the list empty. The length is
    // in bytes, so 12 bytes make 3 atoms.
    if (stateReply->format == 32) {
        const auto *data
            = static_cast<const std::uint32_t *>(xcb_get_property_value(stateReply.get()));
        state.assign(data, data + xcb_get_property_value_length(stateReply.get()) / 4);
    }
    if (!held_ && contains(state, atoms_->demandsAttention)) {
        sendToRoot(connection_, root_, atoms_->state, window,
            {stateRemove, atoms_->demandsAttention, 0, sourceApplication});
        // Quiet means no flag for a while: wait again.
        quiet_.stop();
    }
    return true;
}

void X11StartFlags::readEvents()
{
    if (!notifier_)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        const auto owned = own(event);
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->window == clock_ && change->atom == atoms_->frameExtents)
                answered_ = true;
            else if (watched_.contains(change->window)
                && (change->atom == atoms_->state || change->atom == atoms_->wmState)
                && !look(change->window))
                forget(change->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            // A window destroyed before it was shown would otherwise stay in unshown_ and hold the
            // watch open until longest_ fires.
            forget(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
        }
    }
    if (xcb_connection_has_error(connection_) != 0) {
        finish();
        disconnect();
        return;
    }
    xcb_flush(connection_);
    settleIfDone();
}

void X11StartFlags::settleIfDone()
{
    // A countdown already running is not restarted, so unrelated events do not prolong the watch.
    // After look() has stopped it for a flag, it begins again in full: a flag 900 ms in moves the
    // end to about 1900 ms.
    if (answered_ && unshown_.empty() && !held_ && !quiet_.isActive())
        quiet_.start();
}

void X11StartFlags::finish()
{
    quiet_.stop();
    longest_.stop();
    notifier_.reset();
    // The connection stays, unread: nothing more may come on it. Closing it would destroy its
    // window, and a program walking the windows meanwhile (xdotool) fails on one that vanishes.
    if (connection_ && xcb_connection_has_error(connection_) == 0) {
        const std::uint32_t none = 0;
        // Event masks are kept per client, so clearing this one leaves what Qt and the window
        // manager selected on the notes untouched.
        for (const xcb_window_t window : watched_)
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &none);
        xcb_flush(connection_);
    }
    watched_.clear();
    unshown_.clear();
}
