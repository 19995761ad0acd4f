#include "platform/x11/raisestrategy.h"

#include <algorithm>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// xfwm4 turns every sibling-less restack request into an activation, which moves the focus; no
// capability says so.
bool activatesOnRestack(const WindowManagerTraits &wm)
{
    return wm.name == "Xfwm4";
}

// fluxbox announces the restack message but puts the window below the sibling it names, and
// ignores the other requests: only the toggle of the "above" state brings a note up.
bool sinksOnRestack(const WindowManagerTraits &wm)
{
    return wm.name == "Fluxbox";
}

// KWin 5.27 takes a window it is asked to restack above the window just below it for one to
// stack under itself, which puts it at the bottom.
bool filesUnderItself(const WindowManagerTraits &wm)
{
    return wm.name == "KWin";
}

// Some application's window kept above the others or full screen is shown.
bool keptAboveApplications(const Stacking &stacking)
{
    return std::any_of(
        stacking.begin(), stacking.end(), [](const StackedWindow &w) { return w.overNotes; });
}

// Where each window stands in a stacking: a rise of thousands of notes looks up every one of them.
using Places = std::unordered_map<std::uint32_t, std::size_t>;

Places placesIn(const Stacking &stacking)
{
    Places places;
    places.reserve(stacking.size());
    for (std::size_t i = 0; i < stacking.size(); ++i)
        places.emplace(stacking[i].id, i);
    return places;
}

// Where the window stands in the stacking `places` was made of, from the bottom; -1 when it is
// not there.
std::ptrdiff_t placeOf(const Places &places, std::uint32_t id)
{
    const auto at = places.find(id);
    return at == places.end() ? -1 : std::ptrdiff_t(at->second);
}

const StackedWindow *find(const Stacking &stacking, const Places &places, std::uint32_t id)
{
    const std::ptrdiff_t at = placeOf(places, id);
    return at < 0 ? nullptr : &stacking[std::size_t(at)];
}

// What stands wrongly above a note.
struct Misplaced {
    bool underApplication = false; // below an application's window
    bool outOfOrder = false; // below a note that comes before it
};

// One pass from the top down, keeping what stands above the window reached.
Misplaced misplaced(const Stacking &stacking, const std::vector<std::uint32_t> &notes)
{
    std::unordered_map<std::uint32_t, std::size_t> order;
    order.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        order.emplace(notes[i], i);
    Misplaced found;
    bool applicationAbove = false;
    std::size_t earliestNoteAbove = notes.size();
    for (std::size_t i = stacking.size(); i-- > 0;) {
        const auto note = order.find(stacking[i].id);
        if (note == order.end()) {
            applicationAbove = applicationAbove || stacking[i].ordinary;
            continue;
        }
        found.underApplication = found.underApplication || applicationAbove;
        found.outOfOrder = found.outOfOrder || earliestNoteAbove < note->second;
        earliestNoteAbove = std::min(earliestNoteAbove, note->second);
    }
    return found;
}

// Some note stands above a window kept above the others, or full screen, that it stood below
// before. One the note stood above already is no rise's doing: a window manager may put a full
// screen window that lost the focus among the others.
bool liftedOverKeptAbove(const Places &placesBefore, const Stacking &after,
    const Places &placesAfter, const std::vector<std::uint32_t> &notes)
{
    for (const StackedWindow &window : after) {
        if (!window.overNotes)
            continue;
        const std::ptrdiff_t was = placeOf(placesBefore, window.id);
        const std::ptrdiff_t is = placeOf(placesAfter, window.id);
        for (const std::uint32_t note : notes) {
            const std::ptrdiff_t noteWas = placeOf(placesBefore, note);
            const std::ptrdiff_t noteIs = placeOf(placesAfter, note);
            if (was >= 0 && noteWas >= 0 && noteWas < was && noteIs > is)
                return true;
        }
    }
    return false;
}

// Some note is kept above the others now and was not before the rise: the rise's toggle of the
// "above" state has yet to be taken back. A note kept above before (by the user) stays so, and
// says nothing of the rise.
bool keptAboveByTheRise(const Stacking &before, const Places &placesBefore, const Stacking &after,
    const Places &placesAfter, const std::vector<std::uint32_t> &notes)
{
    return std::any_of(notes.begin(), notes.end(), [&](std::uint32_t note) {
        const StackedWindow *now = find(after, placesAfter, note);
        const StackedWindow *then = find(before, placesBefore, note);
        return now && now->keptAbove && !(then && then->keptAbove);
    });
}

} // namespace

const char *raiseMeansName(RaiseMeans means)
{
    switch (means) {
    case RaiseMeans::RestackAsPager:
        return "restack as pager";
    case RaiseMeans::ConfigureAboveSibling:
        return "configure above sibling";
    case RaiseMeans::StateAboveToggle:
        return "state above, on and off";
    case RaiseMeans::FreshUserTime:
        return "fresh user time";
    case RaiseMeans::Plain:
        return "plain restack";
    }
    return "";
}

std::vector<RaiseMeans> raiseMeansFor(const WindowManagerTraits &wm)
{
    using enum RaiseMeans;
    if (!wm.present)
        return {Plain};
    if (sinksOnRestack(wm))
        return wm.stateAbove ? std::vector{StateAboveToggle} : std::vector{Plain};
    std::vector<RaiseMeans> means;
    if (wm.restackWindow)
        means.push_back(RestackAsPager);
    // Without the restack message, a window manager that keeps user times (marco) honours a
    // restack from a window the user touched last, and flags the note at a sibling restack.
    const bool timeFirst = !wm.restackWindow && wm.userTime && !activatesOnRestack(wm);
    if (timeFirst)
        means.push_back(FreshUserTime);
    means.push_back(ConfigureAboveSibling);
    if (wm.stateAbove)
        means.push_back(StateAboveToggle);
    if (!activatesOnRestack(wm)) {
        if (wm.userTime && !timeFirst)
            means.push_back(FreshUserTime);
        means.push_back(Plain);
    }
    return means;
}

StackedWindow classify(const WindowFacts &facts, std::optional<std::uint32_t> currentDesktop)
{
    const bool elsewhere = facts.desktop && *facts.desktop != allDesktops
        && *facts.desktop != currentDesktop.value_or(0);
    StackedWindow window;
    window.id = facts.id;
    window.demandsAttention = facts.demandsAttention;
    window.keptAbove = facts.keptAbove;
    window.shown = !facts.hidden && !elsewhere;
    const bool application = !facts.note && window.shown;
    window.ordinary = application && facts.normalType && !facts.keptAbove && !facts.fullscreen;
    window.overNotes = application && (facts.keptAbove || facts.fullscreen);
    return window;
}

std::vector<std::uint32_t> notesToRaise(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes)
{
    const Places places = placesIn(stacking);
    std::vector<std::uint32_t> raised;
    bool listed = false;
    for (const std::uint32_t note : notes) {
        const StackedWindow *window = find(stacking, places, note);
        listed = listed || window;
        if (window && window->shown)
            raised.push_back(note);
    }
    return listed ? raised : notes;
}

bool notesCovered(const Stacking &stacking, const std::vector<std::uint32_t> &notes)
{
    return misplaced(stacking, notes).underApplication;
}

bool riseNeeded(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes, bool waylandSession)
{
    return waylandSession || notesCovered(stacking, notes);
}

std::optional<std::uint32_t> siblingFor(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes, std::size_t index)
{
    if (index > 0)
        return notes.at(index - 1);
    const auto topmost
        = std::find_if(stacking.rbegin(), stacking.rend(), [&notes](const StackedWindow &w) {
              return w.ordinary && std::find(notes.begin(), notes.end(), w.id) == notes.end();
          });
    if (topmost == stacking.rend())
        return std::nullopt;
    return topmost->id;
}

std::vector<RestackRequest> restackPlan(const Stacking &stacking,
    const std::vector<std::uint32_t> &notes, RaiseMeans means, const WindowManagerTraits &wm)
{
    const bool aboveSibling
        = means == RaiseMeans::RestackAsPager || means == RaiseMeans::ConfigureAboveSibling;
    // On a Wayland session each note goes to the top of its layer in turn, with no sibling: the
    // topmost X11 window may lie under a native one. But for a window kept above or full screen,
    // which mutter does not keep over a note raised so and ignores as a sibling to go below, the
    // notes go above the topmost application's window the X server shows, as on X11.
    const bool toTop = wm.waylandSession && !keptAboveApplications(stacking);
    const bool leaveInPlace = !toTop && filesUnderItself(wm);

    // Bottom to top, the windows that stand between a note and its sibling as KWin sees them: the
    // applications' shown windows and the notes shown; moved as each request is carried out.
    const std::unordered_set<std::uint32_t> isNote(notes.begin(), notes.end());
    std::list<std::uint32_t> order;
    std::unordered_map<std::uint32_t, std::list<std::uint32_t>::iterator> at;
    if (leaveInPlace) {
        for (const StackedWindow &window : stacking) {
            if (window.ordinary || window.overNotes || (isNote.contains(window.id) && window.shown))
                at.emplace(window.id, order.insert(order.end(), window.id));
        }
    }
    const auto justAbove = [&at](std::uint32_t note, std::uint32_t sibling) {
        const auto n = at.find(note);
        const auto s = at.find(sibling);
        return n != at.end() && s != at.end() && std::next(s->second) == n->second;
    };

    std::vector<RestackRequest> plan;
    plan.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        RestackRequest request{notes[i], std::nullopt};
        if (!toTop)
            request.sibling = i > 0 ? notes[i - 1] : siblingFor(stacking, notes, 0);
        // Without a sibling, a pager's restack flags the note under some window managers
        // (icewm); on a Wayland session it is how the note goes to the top. The synthetic
        // configure request without one is an activation to xfwm4.
        if (aboveSibling && !request.sibling && !(toTop && means == RaiseMeans::RestackAsPager))
            continue;
        if (!leaveInPlace) {
            plan.push_back(request);
            continue;
        }
        if (request.sibling && justAbove(request.note, *request.sibling))
            continue;
        plan.push_back(request);
        const auto note = at.find(request.note);
        if (note != at.end())
            order.erase(note->second);
        const auto sibling = aboveSibling && request.sibling ? at.find(*request.sibling) : at.end();
        at[request.note] = order.insert(
            sibling == at.end() ? order.end() : std::next(sibling->second), request.note);
    }
    return plan;
}

RaiseVerdict judgeRaise(const Stacking &before, const Stacking &after,
    const std::vector<std::uint32_t> &notes, bool final)
{
    RaiseVerdict verdict;
    const Places placesBefore = placesIn(before);
    const Places placesAfter = placesIn(after);
    for (const std::uint32_t note : notes) {
        const StackedWindow *now = find(after, placesAfter, note);
        const StackedWindow *then = find(before, placesBefore, note);
        if (now && now->demandsAttention && !(then && then->demandsAttention))
            verdict.flagsToClear.push_back(note);
    }
    const Misplaced found = misplaced(after, notes);
    if (!verdict.flagsToClear.empty()
        || liftedOverKeptAbove(placesBefore, after, placesAfter, notes))
        verdict.outcome = RaiseOutcome::Refused;
    else if (!found.underApplication && !found.outOfOrder
        && !keptAboveByTheRise(before, placesBefore, after, placesAfter, notes))
        verdict.outcome = RaiseOutcome::Risen;
    else
        verdict.outcome = final ? RaiseOutcome::Refused : RaiseOutcome::Pending;
    return verdict;
}

std::vector<RaiseMeans> meansInOrder(
    const std::vector<RaiseMeans> &means, std::optional<RaiseMeans> lastWorked)
{
    std::vector<RaiseMeans> order = means;
    if (lastWorked) {
        const auto it = std::find(order.begin(), order.end(), *lastWorked);
        if (it != order.end())
            std::rotate(order.begin(), it, it + 1);
    }
    return order;
}

std::vector<RaiseMeans> meansWithin(std::vector<RaiseMeans> means, const Stacking &stacking)
{
    if (keptAboveApplications(stacking))
        std::erase(means, RaiseMeans::StateAboveToggle);
    return means;
}
