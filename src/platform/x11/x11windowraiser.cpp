#include "platform/x11/x11windowraiser.h"

#include "platform/windowsystem.h"
#include "platform/x11/xcbcalls.h"
#include "storage/translatedtext.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// When to look at the stacking after a means was sent, in milliseconds since the previous look;
// window managers answer within a few, a busy one within a second.
constexpr std::array<int, 5> lookDelays{60, 90, 150, 300, 400};
// How often to look for the window manager's answer that it handled the requests before it, and
// for how long: one starved of the processor on a busy machine answers seconds late, and a means
// it has not even read yet is not refused. Meanwhile the stacking is looked at as above.
constexpr int answerPollMs = 15;
constexpr int answerPatienceMs = 5000;

// The program's windows are learned a moment after the start, this many at a time, the event loop
// turning between: each such slice keeps it from new events for well under a millisecond.
constexpr int learnAfterMs = 1000;
constexpr std::size_t learnSlice = 32;
// A look that found nothing to learn looks once more after this long, for notes opened since.
constexpr int learnAgainMs = 1000;

constexpr std::uint32_t sourcePager = 2;
constexpr std::uint32_t sourceApplication = 1;
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;

} // namespace

using namespace xcbCalls;

struct X11WindowRaiser::Atoms {
    xcb_atom_t supportingWmCheck = XCB_NONE;
    xcb_atom_t supported = XCB_NONE;
    xcb_atom_t wmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t clientListStacking = XCB_NONE;
    xcb_atom_t windowType = XCB_NONE;
    xcb_atom_t typeNormal = XCB_NONE;
    xcb_atom_t typeDialog = XCB_NONE;
    xcb_atom_t state = XCB_NONE;
    xcb_atom_t stateHidden = XCB_NONE;
    xcb_atom_t stateAbove = XCB_NONE;
    xcb_atom_t stateStaysOnTop = XCB_NONE;
    xcb_atom_t stateFullscreen = XCB_NONE;
    xcb_atom_t stateDemandsAttention = XCB_NONE;
    xcb_atom_t desktop = XCB_NONE;
    xcb_atom_t currentDesktop = XCB_NONE;
    xcb_atom_t restackWindow = XCB_NONE;
    xcb_atom_t userTime = XCB_NONE;
    xcb_atom_t userTimeWindow = XCB_NONE;
    xcb_atom_t clock = XCB_NONE;
    xcb_atom_t requestFrameExtents = XCB_NONE;
    xcb_atom_t frameExtents = XCB_NONE;

    explicit Atoms(xcb_connection_t *connection)
    {
        const std::array<std::pair<xcb_atom_t *, const char *>, 22> names{{
            {&supportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
            {&supported, "_NET_SUPPORTED"},
            {&wmName, "_NET_WM_NAME"},
            {&utf8String, "UTF8_STRING"},
            {&clientListStacking, "_NET_CLIENT_LIST_STACKING"},
            {&windowType, "_NET_WM_WINDOW_TYPE"},
            {&typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
            {&typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
            {&state, "_NET_WM_STATE"},
            {&stateHidden, "_NET_WM_STATE_HIDDEN"},
            {&stateAbove, "_NET_WM_STATE_ABOVE"},
            {&stateStaysOnTop, "_NET_WM_STATE_STAYS_ON_TOP"},
            {&stateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
            {&stateDemandsAttention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
            {&desktop, "_NET_WM_DESKTOP"},
            {&currentDesktop, "_NET_CURRENT_DESKTOP"},
            {&restackWindow, "_NET_RESTACK_WINDOW"},
            {&userTime, "_NET_WM_USER_TIME"},
            {&userTimeWindow, "_NET_WM_USER_TIME_WINDOW"},
            {&clock, "_PEMBLET_CLOCK"},
            {&requestFrameExtents, "_NET_REQUEST_FRAME_EXTENTS"},
            {&frameExtents, "_NET_FRAME_EXTENTS"},
        }};
        std::vector<xcb_intern_atom_cookie_t> cookies;
        cookies.reserve(names.size());
        for (const auto &[atom, name] : names)
            cookies.push_back(
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (auto reply = own(xcb_intern_atom_reply(connection, cookies[i], nullptr)))
                *names[i].first = reply->atom;
        }
    }
};

X11WindowRaiser::X11WindowRaiser(std::string displayName, bool waylandSession)
    : displayName_(std::move(displayName)),
      waylandSession_(waylandSession),
      startFlags_(displayName_)
{
    lookTimer_.setSingleShot(true);
    connect(&lookTimer_, &QTimer::timeout, this, &X11WindowRaiser::look);
    learnTimer_.setSingleShot(true);
    connect(&learnTimer_, &QTimer::timeout, this, &X11WindowRaiser::learnAhead);
    learnTimer_.start(learnAfterMs);
}

void X11WindowRaiser::settle(const QList<QWidget *> &windows)
{
    // Qt's maps and activation go out before the watch asks the window manager for its answer.
    flushWindowSystem();
    std::vector<std::uint32_t> ids;
    ids.reserve(static_cast<std::size_t>(windows.size()));
    for (QWidget *window : windows)
        ids.push_back(static_cast<std::uint32_t>(window->winId()));
    startFlags_.watch(ids);
}

X11WindowRaiser::~X11WindowRaiser()
{
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11WindowRaiser::connectOnce()
{
    if (connection_)
        return xcb_connection_has_error(connection_) == 0;
    connection_ = xcbCalls::connectToDisplay(displayName_, root_);
    if (xcb_connection_has_error(connection_) != 0)
        return false;
    atoms_ = std::make_unique<Atoms>(connection_);
    clock_ = xcb_generate_id(connection_);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, clock_, root_, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // The changes to the watched notes are taken as they come, not left to pile up in the server
    // until the next rise (a fade under a compositor changes each note's opacity 70 times).
    events_ = std::make_unique<QSocketNotifier>(
        qintptr(xcb_get_file_descriptor(connection_)), QSocketNotifier::Read);
    connect(events_.get(), &QSocketNotifier::activated, this, &X11WindowRaiser::readWhenReadable);
    return true;
}

void X11WindowRaiser::readWhenReadable()
{
    readEvents();
    if (xcb_connection_has_error(connection_) != 0)
        events_->setEnabled(false);
}

void X11WindowRaiser::learnAhead()
{
    // A rise under way reads what it needs itself.
    if (lookTimer_.isActive()) {
        learnTimer_.start(learnAgainMs);
        return;
    }
    if (!connectOnce())
        return;
    std::vector<std::uint32_t> unknown;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        if (!window->handle() || !window->isVisible() || window->type() != Qt::Window)
            continue;
        const auto id = static_cast<std::uint32_t>(window->winId());
        if (!watched_.contains(id) || !frames_.contains(id))
            unknown.push_back(id);
        if (unknown.size() == learnSlice)
            break;
    }
    if (unknown.empty()) {
        // Notes may still be opening: one more look a moment later, then nothing until a rise.
        if (++idleLearns_ < 2)
            learnTimer_.start(learnAgainMs);
        return;
    }
    idleLearns_ = 0;
    if (means_.empty())
        readWindowManager();
    readEvents();
    auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return;
    std::unordered_map<xcb_window_t, std::size_t> position;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        position.emplace(children[i], static_cast<std::size_t>(i));
    watch(unknown);
    struct Cookies {
        xcb_window_t id;
        xcb_get_property_cookie_t state, desktop;
    };
    std::vector<Cookies> cookies;
    for (const std::uint32_t id : unknown) {
        if (const auto at = watched_.find(id); at != watched_.end() && at->second.stateChanged)
            cookies.push_back({id, request(connection_, id, atoms_->state, 32),
                request(connection_, id, atoms_->desktop, 1)});
    }
    findFrames(unknown, position);
    for (const Cookies &asked : cookies) {
        Watched &known = watched_[asked.id];
        known.state = values(connection_, asked.state);
        const std::vector<std::uint32_t> desktop = values(connection_, asked.desktop);
        known.desktop = desktop.empty() ? std::nullopt : std::optional(desktop.front());
        known.stateChanged = false;
        known.desktopChanged = false;
    }
    // A change told while the replies came is taken now, so that what was just read is not
    // taken for the newest.
    readEvents();
    qCDebug(raiseLog) << "learned" << unknown.size() << "windows ahead of a rise";
    learnTimer_.start(0);
}

void X11WindowRaiser::watch(const std::vector<std::uint32_t> &notes)
{
    // Asked before anything is read of the window, so that no change after the read goes untold.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (const std::uint32_t note : notes) {
        if (watched_.try_emplace(note).second)
            xcb_change_window_attributes(connection_, note, XCB_CW_EVENT_MASK, &mask);
    }
}

void X11WindowRaiser::readWindowManager()
{
    const std::vector<std::uint32_t> check
        = values(connection_, request(connection_, root_, atoms_->supportingWmCheck, 1));
    xcb_window_t manager = check.empty() ? XCB_NONE : check.front();
    // The check window names itself; one left behind by a window manager that died does not.
    if (manager != XCB_NONE
        && values(connection_, request(connection_, manager, atoms_->supportingWmCheck, 1))
            != check)
        manager = XCB_NONE;
    if (manager == windowManager_ && !means_.empty())
        return;

    windowManager_ = manager;
    traits_ = WindowManagerTraits{};
    traits_.waylandSession = waylandSession_;
    if (manager != XCB_NONE) {
        traits_.present = true;
        auto name = own(xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, manager, atoms_->wmName, atoms_->utf8String, 0, 256),
            nullptr));
        if (name)
            traits_.name.assign(static_cast<const char *>(xcb_get_property_value(name.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
        const std::vector<std::uint32_t> supported
            = values(connection_, request(connection_, root_, atoms_->supported, 4096));
        traits_.restackWindow = contains(supported, atoms_->restackWindow);
        traits_.stateAbove = contains(supported, atoms_->stateAbove);
        traits_.userTime = contains(supported, atoms_->userTime);
        answersFrameExtents_ = contains(supported, atoms_->requestFrameExtents);
    }
    means_ = raiseMeansFor(traits_);
    lastWorked_.reset();
    warned_ = false;
}

void X11WindowRaiser::findFrames(const std::vector<std::uint32_t> &ids,
    const std::unordered_map<xcb_window_t, std::size_t> &position)
{
    // Found by walking up from the window, a level for all windows at a time, and remembered.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> climbing; // window, the ancestor reached
    for (const std::uint32_t id : ids) {
        if (!frames_.contains(id))
            climbing.emplace_back(id, id);
    }
    for (int level = 0; level < 8 && !climbing.empty(); ++level) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(climbing.size());
        for (const auto &[window, ancestor] : climbing)
            cookies.push_back(xcb_query_tree(connection_, ancestor));
        std::vector<std::pair<xcb_window_t, xcb_window_t>> higher;
        for (std::size_t i = 0; i < climbing.size(); ++i) {
            auto reply = own(xcb_query_tree_reply(connection_, cookies[i], nullptr));
            if (!reply)
                continue;
            // A parent that is a child of the root is the frame: no need to ask it for its own.
            if (reply->parent == root_ || reply->parent == XCB_NONE)
                frames_[climbing[i].first] = climbing[i].second;
            else if (position.contains(reply->parent))
                frames_[climbing[i].first] = reply->parent;
            else
                higher.emplace_back(climbing[i].first, reply->parent);
        }
        climbing = std::move(higher);
    }
}

std::vector<std::uint32_t> X11WindowRaiser::inServerOrder(
    std::vector<std::uint32_t> ids, const xcb_query_tree_reply_t *tree)
{
    if (!tree)
        return ids;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    std::unordered_map<xcb_window_t, std::size_t> position;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        position.emplace(children[i], static_cast<std::size_t>(i));

    // A managed window's place is its frame's, the child of the root that holds it.
    std::erase_if(
        frames_, [&position](const auto &entry) { return !position.contains(entry.second); });
    findFrames(ids, position);
    const auto place = [&](std::uint32_t id) {
        const auto frame = frames_.find(id);
        const auto at = frame == frames_.end() ? position.end() : position.find(frame->second);
        return at == position.end() ? std::size_t{0} : at->second;
    };
    std::stable_sort(ids.begin(), ids.end(),
        [&place](std::uint32_t a, std::uint32_t b) { return place(a) < place(b); });
    return ids;
}

Stacking X11WindowRaiser::readStacking(const std::vector<std::uint32_t> &notes, bool again)
{
    // What the root tells, in one wait for the server. The server's own order of the frames is
    // what the screen shows; some window managers (fluxbox) leave _NET_CLIENT_LIST_STACKING
    // behind when a window changes layer.
    const xcb_get_property_cookie_t listed
        = request(connection_, root_, atoms_->clientListStacking, 65536);
    const xcb_get_property_cookie_t currentDesktop
        = request(connection_, root_, atoms_->currentDesktop, 1);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection_, root_);
    std::vector<std::uint32_t> managed = values(connection_, listed);
    const std::vector<std::uint32_t> current = values(connection_, currentDesktop);
    const auto tree = own(xcb_query_tree_reply(connection_, treeCookie, nullptr));
    // Every change the server told before those answers is here now.
    readEvents();
    const std::vector<std::uint32_t> ids = inServerOrder(std::move(managed), tree.get());
    const std::unordered_set<std::uint32_t> isNote(notes.begin(), notes.end());
    if (!again) {
        kept_.clear();
        std::erase_if(
            watched_, [&isNote](const auto &entry) { return !isNote.contains(entry.first); });
    }
    watch(notes);
    struct Cookies {
        std::optional<xcb_get_property_cookie_t> type, desktop, state;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(ids.size());
    // All at once, the replies read after: one wait for the server, not one a window. A note is
    // a normal window: its type needs no asking, and its state and workspace only when the server
    // told of a change. Of the other windows, a look later in the rise asks only for the states,
    // their types and workspaces being those the rise began with.
    noteReads_ = 0;
    for (const std::uint32_t id : ids) {
        if (const auto watched = watched_.find(id); watched != watched_.end()) {
            const Watched &note = watched->second;
            cookies.push_back({std::nullopt,
                note.desktopChanged ? std::optional(request(connection_, id, atoms_->desktop, 1))
                                    : std::nullopt,
                note.stateChanged ? std::optional(request(connection_, id, atoms_->state, 32))
                                  : std::nullopt});
            noteReads_ += std::size_t(note.desktopChanged) + std::size_t(note.stateChanged);
            continue;
        }
        const bool known = kept_.contains(id);
        cookies.push_back(
            {known ? std::nullopt : std::optional(request(connection_, id, atoms_->windowType, 32)),
                known ? std::nullopt : std::optional(request(connection_, id, atoms_->desktop, 1)),
                request(connection_, id, atoms_->state, 32)});
    }
    Stacking stacking;
    stacking.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto watched = watched_.find(ids[i]);
        std::vector<std::uint32_t> state;
        Kept &kept = kept_[ids[i]];
        if (watched != watched_.end()) {
            Watched &note = watched->second;
            if (cookies[i].desktop) {
                const std::vector<std::uint32_t> desktop = values(connection_, *cookies[i].desktop);
                note.desktop = desktop.empty() ? std::nullopt : std::optional(desktop.front());
                note.desktopChanged = false;
            }
            if (cookies[i].state) {
                note.state = values(connection_, *cookies[i].state);
                note.stateChanged = false;
            }
            kept.normalType = true;
            kept.desktop = note.desktop;
            state = note.state;
        } else {
            if (cookies[i].desktop) {
                const std::vector<std::uint32_t> types = cookies[i].type
                    ? values(connection_, *cookies[i].type)
                    : std::vector<std::uint32_t>{};
                const std::vector<std::uint32_t> desktop = values(connection_, *cookies[i].desktop);
                kept.normalType = types.empty() || contains(types, atoms_->typeNormal)
                    || contains(types, atoms_->typeDialog);
                kept.desktop = desktop.empty() ? std::nullopt : std::optional(desktop.front());
            }
            state = values(connection_, *cookies[i].state);
        }
        WindowFacts facts;
        facts.id = ids[i];
        facts.note = isNote.contains(ids[i]);
        facts.normalType = kept.normalType;
        facts.hidden = contains(state, atoms_->stateHidden);
        facts.keptAbove
            = contains(state, atoms_->stateAbove) || contains(state, atoms_->stateStaysOnTop);
        facts.fullscreen = contains(state, atoms_->stateFullscreen);
        facts.demandsAttention = contains(state, atoms_->stateDemandsAttention);
        facts.desktop = kept.desktop;
        stacking.push_back(classify(
            facts, current.empty() ? std::nullopt : std::optional<std::uint32_t>(current.front())));
    }
    return stacking;
}

bool X11WindowRaiser::readBeforeRise(const QList<QWidget *> &windows)
{
    if (!connectOnce())
        return false;
    readEvents();
    readWindowManager();
    std::vector<std::uint32_t> notes;
    notes.reserve(std::size_t(windows.size()));
    for (QWidget *window : windows)
        notes.push_back(static_cast<std::uint32_t>(window->winId()));
    read_ = readStacking(notes, false);
    qCDebug(raiseLog) << "read" << noteReads_ << "properties of" << notes.size()
                      << "notes at the rise's start," << frames_.size() << "frames known";
    readFor_ = std::move(notes);
    return true;
}

QList<QWidget *> X11WindowRaiser::inView(const QList<QWidget *> &windows)
{
    if (!readBeforeRise(windows))
        return windows;
    const std::vector<std::uint32_t> seen = notesToRaise(read_, *readFor_);
    QList<QWidget *> out;
    for (QWidget *window : windows) {
        if (contains(seen, static_cast<std::uint32_t>(window->winId())))
            out.append(window);
    }
    return out;
}

void X11WindowRaiser::raise(const QList<QWidget *> &windows)
{
    std::optional<std::vector<std::uint32_t>> read = std::exchange(readFor_, std::nullopt);
    if (!connectOnce()) {
        // Without a connection of its own, a plain raise through Qt's is the best left.
        for (QWidget *window : windows)
            window->raise();
        flushWindowSystem();
        return;
    }
    // A rise that comes while the last one is still finding its means leaves it to finish: were
    // it started over, a window manager slower than the rises would never be found out.
    if (lookTimer_.isActive())
        return;
    everyNote_.clear();
    for (QWidget *window : windows)
        everyNote_.push_back(static_cast<std::uint32_t>(window->winId()));
    // What inView() read a moment ago for the same notes holds; otherwise it is read now.
    if (read != everyNote_ && !readBeforeRise(windows))
        return;
    readFor_.reset();
    before_ = std::move(read_);
    notes_ = notesToRaise(before_, everyNote_);
    order_ = meansWithin(meansInOrder(means_, lastWorked_), before_);
    attempt_ = 0;
    const bool judged
        = std::any_of(everyNote_.begin(), everyNote_.end(), [this](std::uint32_t note) {
              return std::any_of(before_.begin(), before_.end(),
                  [note](const StackedWindow &window) { return window.id == note; });
          });
    if (!judged) {
        // No window manager, or one that lists no stacking: what it does cannot be seen, and the
        // first means is all there is to send.
        sendCurrentMeans(before_);
        lookTimer_.stop();
        return;
    }
    if (!riseNeeded(before_, notes_, traits_.waylandSession)) {
        // Nothing to show: any request could only reorder the notes or sink one.
        qCDebug(raiseLog) << "nothing covers the notes; nothing sent";
        return;
    }
    if (order_.empty()) {
        qCDebug(raiseLog) << "no means keeps the notes under the window kept above; nothing sent";
        return;
    }
    // The flags that appear now are the means', for the rise to judge.
    startFlags_.hold(true);
    sendCurrentMeans(before_);
}

void X11WindowRaiser::sendCurrentMeans(const Stacking &now)
{
    const RaiseMeans means = order_.at(attempt_);
    qCDebug(raiseLog) << "sending" << raiseMeansName(means) << "to" << traits_.name.c_str();
    const xcb_timestamp_t time = means == RaiseMeans::FreshUserTime ? serverTime() : 0;
    for (const auto &[note, sibling] : restackPlan(now, notes_, means, traits_)) {
        switch (means) {
        case RaiseMeans::RestackAsPager:
            sendToRoot(atoms_->restackWindow, note, sourcePager, sibling.value_or(XCB_NONE),
                XCB_STACK_MODE_ABOVE, 0);
            break;
        case RaiseMeans::ConfigureAboveSibling:
            restackAbove(note, sibling, true);
            break;
        case RaiseMeans::StateAboveToggle:
            sendToRoot(atoms_->state, note, stateAdd, atoms_->stateAbove, 0, sourceApplication);
            sendToRoot(atoms_->state, note, stateRemove, atoms_->stateAbove, 0, sourceApplication);
            break;
        case RaiseMeans::FreshUserTime: {
            // The window manager reads the user time from the window Qt names for it, if any.
            const std::vector<std::uint32_t> timeWindow
                = values(connection_, request(connection_, note, atoms_->userTimeWindow, 1));
            const xcb_window_t target = timeWindow.empty() ? note : timeWindow.front();
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, target, atoms_->userTime,
                XCB_ATOM_CARDINAL, 32, 1, &time);
            restackAbove(note, std::nullopt, false);
            break;
        }
        case RaiseMeans::Plain:
            restackAbove(note, std::nullopt, false);
            break;
        }
    }
    look_ = 0;
    sinceSent_.start();
    sinceLook_.start();
    awaitingAnswer_ = answersFrameExtents_;
    answered_ = false;
    if (awaitingAnswer_) {
        // The window manager handles requests in order: when it has told the frame extents of
        // this connection's own window, it has dealt with the means sent before.
        sendToRoot(atoms_->requestFrameExtents, clock_, 0, 0, 0, 0);
    }
    xcb_flush(connection_);
    lookTimer_.start(awaitingAnswer_ ? answerPollMs : lookDelays.front());
}

void X11WindowRaiser::look()
{
    bool answered = false;
    if (awaitingAnswer_) {
        readEvents();
        answered = answered_;
        if (answered || sinceSent_.hasExpired(answerPatienceMs))
            awaitingAnswer_ = false;
        else if (!sinceLook_.hasExpired(lookDelays.at(look_))) {
            lookTimer_.start(answerPollMs);
            return;
        }
    }
    sinceLook_.start();
    const Stacking after = readStacking(everyNote_, true);
    // Never the last look while the window manager may still be at the means.
    const bool final = !awaitingAnswer_ && look_ + 1 == lookDelays.size();
    const RaiseVerdict verdict = judgeRaise(before_, after, notes_, final);
    clearFlags(verdict.flagsToClear);
    // On a Wayland session the notes may stand in front of every X11 window before the means was
    // even read: nothing is told of it until the window manager has answered, flags included.
    const bool unheard = traits_.waylandSession && awaitingAnswer_;
    if (verdict.outcome == RaiseOutcome::Pending
        || (verdict.outcome == RaiseOutcome::Risen && unheard)) {
        // After the answer the stacking is settled but for a window manager that restacks late:
        // one more look, the last.
        look_ = answered ? lookDelays.size() - 1 : std::min(look_ + 1, lookDelays.size() - 1);
        lookTimer_.start(awaitingAnswer_ ? answerPollMs : lookDelays.at(look_));
        return;
    }
    qCDebug(raiseLog) << raiseMeansName(order_.at(attempt_))
                      << (verdict.outcome == RaiseOutcome::Risen ? "worked" : "was refused")
                      << "within" << sinceSent_.elapsed() << "ms";
    if (verdict.outcome == RaiseOutcome::Risen) {
        lastWorked_ = order_.at(attempt_);
        startFlags_.hold(false);
        return;
    }
    if (++attempt_ < order_.size()) {
        sendCurrentMeans(after);
        return;
    }
    lastWorked_.reset();
    startFlags_.hold(false);
    // Notes merely out of order among themselves are no reason to trouble the user.
    if (!warned_ && notesCovered(after, notes_)) {
        warned_ = true;
        const QString line = traits_.name.empty()
            ? translatedText("X11WindowRaiser",
                "pemblet: warning: the window manager refuses to bring the notes to the front; "
                "they stay where they are")
            : translatedText("X11WindowRaiser",
                "pemblet: warning: the window manager \"%1\" refuses to bring the notes to the "
                "front; they stay where they are")
                  .arg(QString::fromStdString(traits_.name));
        std::fprintf(stderr, "%s\n", qPrintable(line));
    }
}

void X11WindowRaiser::clearFlags(const std::vector<std::uint32_t> &notes)
{
    if (notes.empty())
        return;
    for (const std::uint32_t note : notes)
        sendToRoot(
            atoms_->state, note, stateRemove, atoms_->stateDemandsAttention, 0, sourceApplication);
    xcb_flush(connection_);
}

void X11WindowRaiser::sendToRoot(xcb_atom_t type, xcb_window_t window, std::uint32_t d0,
    std::uint32_t d1, std::uint32_t d2, std::uint32_t d3)
{
    xcbCalls::sendToRoot(connection_, root_, type, window, {d0, d1, d2, d3});
}

void X11WindowRaiser::restackAbove(
    xcb_window_t window, std::optional<std::uint32_t> sibling, bool synthetic)
{
    if (!synthetic) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        return;
    }
    // A real request naming another client's window as sibling fails at the server, since the
    // window manager has put the two in frames; the synthetic one goes to the window manager.
    xcb_configure_request_event_t event{};
    event.response_type = XCB_CONFIGURE_REQUEST;
    event.stack_mode = XCB_STACK_MODE_ABOVE;
    event.parent = root_;
    event.window = window;
    event.sibling = sibling.value_or(XCB_NONE);
    event.value_mask = XCB_CONFIG_WINDOW_STACK_MODE | (sibling ? XCB_CONFIG_WINDOW_SIBLING : 0);
    xcb_send_event(connection_, 0, root_,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&event));
}

xcb_timestamp_t X11WindowRaiser::serverTime()
{
    // Appending nothing to a property still tells its window's listeners, with the server's time.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, clock_, atoms_->clock, XCB_ATOM_CARDINAL,
        32, 0, nullptr);
    xcb_flush(connection_);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection_)) {
        const auto owned = own(event);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->window == clock_ && change->atom == atoms_->clock)
                return change->time;
        }
        // A watched note's change, or the window manager's answer, is not lost meanwhile.
        take(event);
    }
    return XCB_CURRENT_TIME;
}

void X11WindowRaiser::readEvents()
{
    // Apart from the answer and the watched notes' changes, only errors for notes closed
    // meanwhile arrive here; they do not matter.
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        const auto owned = own(event);
        take(event);
    }
}

void X11WindowRaiser::take(const xcb_generic_event_t *event)
{
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->window == clock_) {
        answered_ = answered_ || change->atom == atoms_->frameExtents;
        return;
    }
    const auto note = watched_.find(change->window);
    if (note == watched_.end())
        return;
    if (change->atom == atoms_->state)
        note->second.stateChanged = true;
    else if (change->atom == atoms_->desktop)
        note->second.desktopChanged = true;
}
