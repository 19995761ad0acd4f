/*
 * Makes the decisions of a rise from plain data, without talking to the window manager.
 * raiseMeansFor and meansInOrder settle what to try, siblingFor names the window to stack above,
 * and judgeRaise compares snapshots from before and after. notesCovered and judgeRaise share
 * notesInFront, so the need for a rise and its success are measured by the same test. The order of
 * the notes matters throughout: later ones belong higher.
 */
#include "platform/raisestrategy.h"

#include <algorithm>

namespace {

// xfwm4 turns every sibling-less restack request into an activation, which moves the focus; no
// capability says so.
bool activatesOnRestack(const WindowManagerTraits &wm)
{
    return wm.name == "Xfwm4";
}

const StackedWindow *find(const Stacking &stacking, std::uint32_t id)
{
    const auto it = std::find_if(
        stacking.begin(), stacking.end(), [id](const StackedWindow &w) { return w.id == id; });
    // Points into the caller's stacking, so it is valid only while that vector lives unchanged.
    return it == stacking.end() ? nullptr : &*it;
}

std::ptrdiff_t indexOf(const std::vector<std::uint32_t> &notes, std::uint32_t id)
{
    const auto it = std::find(notes.begin(), notes.end(), id);
    return it == notes.end() ? -1 : it - notes.begin();
}

// Every listed note has above it only later notes and windows it need not cover, and none is
// still kept above by the rise.
bool notesInFront(const Stacking &stacking, const std::vector<std::uint32_t> &notes)
{
    // The list runs bottom to top, so entries after i stand above it. Notes missing from the
    // stacking are never looked at; with none listed the answer is true.
    for (std::size_t i = 0; i < stacking.size(); ++i) {
        const std::ptrdiff_t note = indexOf(notes, stacking[i].id);
        if (note < 0)
            continue;
        if (stacking[i].keptAbove)
            return false;
        for (std::size_t j = i + 1; j < stacking.size(); ++j) {
            const std::ptrdiff_t other = indexOf(notes, stacking[j].id);
            // Another note is judged by its order alone, anything else by its ordinary flag. With
            // notes {7, 9}, the stacking 7, 9 passes, while 9, 7 fails because 7 has rank 0, below
            // 9's rank 1.
            if (other >= 0 ? other < note : stacking[j].ordinary)
                return false;
        }
    }
    return true;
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
    if (!wm.present)
        return {RaiseMeans::Plain};
    std::vector<RaiseMeans> means;
    if (wm.restackWindow)
        means.push_back(RaiseMeans::RestackAsPager);
    means.push_back(RaiseMeans::ConfigureAboveSibling);
    if (wm.stateAbove)
        means.push_back(RaiseMeans::StateAboveToggle);
    // Plain goes out without a sibling, which such a window manager turns into an activation, so
    // neither it nor FreshUserTime is offered there.
    if (!activatesOnRestack(wm)) {
        if (wm.userTime)
            means.push_back(RaiseMeans::FreshUserTime);
        means.push_back(RaiseMeans::Plain);
    }
    return means;
}

bool notesCovered(const Stacking &stacking, const std::vector<std::uint32_t> &notes)
{
    return !notesInFront(stacking, notes);
}

std::optional<std::uint32_t> siblingFor(
    const Stacking &stacking, const std::vector<std::uint32_t> &notes, std::size_t index)
{
    // Stacking each note on the one before builds the order upwards, so the notes have to be
    // handled from index 0 on. An index more than one past the last note makes at() throw.
    if (index > 0)
        return notes.at(index - 1);
    const auto topmost = std::find_if(stacking.rbegin(), stacking.rend(),
        [&notes](const StackedWindow &w) { return w.ordinary && indexOf(notes, w.id) < 0; });
    if (topmost == stacking.rend())
        return std::nullopt;
    return topmost->id;
}

RaiseOutcome judgeRaise(const Stacking &before, const Stacking &after,
    const std::vector<std::uint32_t> &notes, bool final)
{
    // Flags are checked before position, so a note that reached the front but was flagged still
    // counts as refused.
    if (!flagsRaised(before, after, notes).empty())
        return RaiseOutcome::Refused;
    if (notesInFront(after, notes))
        return RaiseOutcome::Risen;
    return final ? RaiseOutcome::Refused : RaiseOutcome::Pending;
}

std::vector<std::uint32_t> flagsRaised(
    const Stacking &before, const Stacking &after, const std::vector<std::uint32_t> &notes)
{
    std::vector<std::uint32_t> raised;
    for (const std::uint32_t note : notes) {
        const StackedWindow *now = find(after, note);
        const StackedWindow *then = find(before, note);
        // A note absent from the earlier stacking counts as unflagged then, so a flag on it now is
        // put down to the rise.
        if (now && now->demandsAttention && !(then && then->demandsAttention))
            raised.push_back(note);
    }
    return raised;
}

std::vector<RaiseMeans> meansInOrder(
    const std::vector<RaiseMeans> &means, std::optional<RaiseMeans> lastWorked)
{
    std::vector<RaiseMeans> order = means;
    if (lastWorked) {
        const auto it = std::find(order.begin(), order.end(), *lastWorked);
        // Moves one entry to the front and keeps the others in order: {RestackAsPager,
        // ConfigureAboveSibling, Plain} with Plain last successful becomes {Plain, RestackAsPager,
        // ConfigureAboveSibling}. A means no longer on offer changes nothing.
        if (it != order.end())
            std::rotate(order.begin(), it, it + 1);
    }
    return order;
}
