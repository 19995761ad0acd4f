#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;

// Takes back the "demands attention" flags that window managers give the notes of a start.
// Mapped while another window has the focus (a login start), or activated by a program the user
// has not touched, a note is flagged by mutter, muffin, marco, metacity and KWin (on X11 and on
// Wayland), and the flag stays until the user clicks that note: the task bar blinks for every
// note. On a connection of its own it watches the notes' states until the window manager has
// shown every one of them and answered a request sent after Pemblet's own (so that it has
// handled the maps and the activation), and a moment more; every flag a note gets meanwhile is
// removed. Then it reads no more: it costs nothing afterwards.
class X11StartFlags final : public QObject {
    Q_OBJECT
public:
    explicit X11StartFlags(std::string displayName);
    ~X11StartFlags() override;
    X11StartFlags(const X11StartFlags &) = delete;
    X11StartFlags &operator=(const X11StartFlags &) = delete;

    // Watches `windows`, just shown; a watch under way takes them on too.
    void watch(const std::vector<std::uint32_t> &windows);
    // While held, flags are left as they are (a rise is judging what its means caused); once let
    // go, those still set are removed.
    void hold(bool held);
    [[nodiscard]] bool watching() const { return notifier_ != nullptr; }

    // How long all stays quiet, once the notes are shown and the window manager answered, before
    // the watch ends; and how long it lasts at most.
    static constexpr int quietMs = 1000;
    static constexpr int longestMs = 30000;

private:
    struct Atoms;

    bool connectOnce();
    void readEvents();
    // Reads the window's state; removes a flag unless held. False when the window is gone.
    bool look(xcb_window_t window);
    void forget(xcb_window_t window);
    void settleIfDone();
    // Ends the watch.
    void finish();
    void disconnect();

    const std::string displayName_;
    xcb_connection_t *connection_ = nullptr;
    std::unique_ptr<Atoms> atoms_;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t clock_ = XCB_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unordered_set<xcb_window_t> watched_;
    // Watched windows the window manager has not shown yet (WM_STATE not Normal).
    std::unordered_set<xcb_window_t> unshown_;
    bool answered_ = false;
    bool held_ = false;
    QTimer quiet_;
    QTimer longest_;
};
