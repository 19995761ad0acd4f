#include "storage/notesmerge.h"

#include "storage/changedspan.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// How much of a text one side typed the other must keep, changing a little inside it, to be
// taken to have had it: some words, which nobody types the same by chance.
constexpr std::size_t typedEnough = 16;

// A note's key in one list: its id and how many records of that id come before it.
using Key = std::pair<std::string_view, std::size_t>;
using Positions = std::map<Key, std::size_t>;

std::vector<Key> keysOf(std::span<const SavedNote> notes)
{
    std::map<std::string_view, std::size_t> seen;
    std::vector<Key> keys;
    keys.reserve(notes.size());
    for (const SavedNote &note : notes)
        keys.emplace_back(note.id, seen[note.id]++);
    return keys;
}

Positions positionsOf(const std::vector<Key> &keys)
{
    Positions positions;
    for (std::size_t i = 0; i < keys.size(); ++i)
        positions.emplace(keys[i], i);
    return positions;
}

std::optional<std::size_t> find(const Positions &positions, const Key &key)
{
    const auto found = positions.find(key);
    return found == positions.end() ? std::nullopt : std::optional(found->second);
}

// Whether `later` goes on from `earlier`, a change of `base`: it keeps what `earlier` changed and
// changes only beside it (next to an insertion, not where text was removed, so that a removal
// stays), or only a little strictly inside a longer text `earlier` typed.
bool goesOn(std::string_view base, std::string_view earlier, std::string_view later)
{
    const ChangedSpan own = changedSpan(base, earlier);
    const ChangedSpan next = changedSpan(earlier, later);
    const std::size_t ownEnd = own.from + own.added;
    const std::size_t nextEnd = next.from + next.removed;
    const bool removed = own.removed > 0;
    if (removed ? nextEnd < own.from : nextEnd <= own.from)
        return true;
    if (removed ? next.from > ownEnd : next.from >= ownEnd)
        return true;
    return next.from > own.from && nextEnd < ownEnd && own.added - next.removed >= typedEnough;
}

enum class Take { Ours, Theirs, Both };

// A field of a note both sides have: which side's value it takes, or both for a text changed on
// both sides. `base` is none where the base has no record of the note; `theirsIsOurs` says this
// side wrote theirs' value since the base.
Take mergeText(
    const std::string *base, const std::string &ours, const std::string &theirs, bool theirsIsOurs)
{
    if (ours == theirs || theirsIsOurs || (base && *base == theirs))
        return Take::Ours;
    if (!base)
        return Take::Both;
    if (*base == ours || goesOn(*base, ours, theirs))
        return Take::Theirs;
    return Take::Both;
}

Take mergeColor(
    const std::string *base, const std::string &ours, const std::string &theirs, bool theirsIsOurs)
{
    if (ours == theirs || theirsIsOurs || (base && *base == theirs))
        return Take::Ours;
    if (base && *base == ours)
        return Take::Theirs;
    // Which came last neither side can tell; this way both sides choose the same.
    return theirs > ours ? Take::Theirs : Take::Ours;
}

class Merger {
public:
    Merger(std::span<const SavedNote> base, std::span<const SavedNote> ours,
        std::span<const SavedNote> theirs, const WrittenHere &written,
        const std::function<std::string()> &makeId)
        : base_(base),
          ours_(ours),
          theirs_(theirs),
          written_(written),
          makeId_(makeId),
          oursKeys_(keysOf(ours)),
          theirsKeys_(keysOf(theirs)),
          inBase_(positionsOf(keysOf(base))),
          inTheirs_(positionsOf(theirsKeys_)),
          matches_(ours.size()),
          theirsRole_(theirs.size(), Role::Arrival)
    { }

    NotesMerge merge()
    {
        matchOurs();
        placeArrivals();
        emitArrivals(front_);
        for (std::size_t i = 0; i < ours_.size(); ++i) {
            mergeOurs(i);
            if (const auto group = after_.find(i); group != after_.end())
                emitArrivals(group->second);
        }
        return std::move(result_);
    }

private:
    // What a note of theirs is to this merge.
    enum class Role {
        Arrival, // not open here: it opens, or stays closed
        Match, // an open note's version there
        Copy, // the other side's text of an open note that kept this side's under another id
    };

    // An open note's version there, and its text there, when that opens as a copy beside it.
    struct Match {
        std::optional<std::size_t> theirs;
        std::optional<std::size_t> copy;
    };

    struct Arrival {
        std::size_t theirs;
        std::optional<std::size_t> base; // its record in the base: it was closed here
    };

    bool wroteHere(std::string_view id, NoteField field, std::string_view value) const
    {
        return written_ && written_(id, field, value);
    }

    bool changedThere(const SavedNote &base, const SavedNote &theirs) const
    {
        return (theirs.text != base.text && !wroteHere(theirs.id, NoteField::Text, theirs.text))
            || (theirs.color != base.color
                && !wroteHere(theirs.id, NoteField::Color, theirs.color));
    }

    const SavedNote *baseOf(std::size_t i) const
    {
        const auto inBase = find(inBase_, oursKeys_[i]);
        return inBase ? &base_[*inBase] : nullptr;
    }

    Take textOf(std::size_t i, const SavedNote &theirs) const
    {
        const SavedNote *base = baseOf(i);
        return mergeText(base ? &base->text : nullptr, ours_[i].text, theirs.text,
            wroteHere(ours_[i].id, NoteField::Text, theirs.text));
    }

    // Each open note's version there. Where both sides changed a note's text and the other side
    // kept this side's text already, as a note new there (its merge of this side's version), the
    // open note is that one: it takes its id, and the other side's text of the note opens beside
    // it, so that both sides end with the same notes.
    void matchOurs()
    {
        for (std::size_t i = 0; i < ours_.size(); ++i) {
            const auto theirs = find(inTheirs_, oursKeys_[i]);
            if (!theirs)
                continue;
            matches_[i].theirs = theirs;
            theirsRole_[*theirs] = Role::Match;
        }
        for (std::size_t i = 0; i < ours_.size(); ++i) {
            const auto theirs = matches_[i].theirs;
            if (!theirs || textOf(i, theirs_[*theirs]) != Take::Both)
                continue;
            for (std::size_t t = 0; t < theirs_.size(); ++t) {
                const Key &key = theirsKeys_[t];
                if (theirsRole_[t] != Role::Arrival || find(inBase_, key))
                    continue;
                const std::string &text = theirs_[t].text;
                if (text == ours_[i].text || wroteHere(ours_[i].id, NoteField::Text, text)) {
                    matches_[i] = {t, theirs};
                    theirsRole_[t] = Role::Match;
                    theirsRole_[*theirs] = Role::Copy;
                    break;
                }
            }
        }
    }

    // Theirs' notes that open here, each in the group of the open note it is to follow.
    void placeArrivals()
    {
        std::vector<std::optional<std::size_t>> openAs(theirs_.size());
        for (std::size_t i = 0; i < ours_.size(); ++i) {
            if (matches_[i].theirs)
                openAs[*matches_[i].theirs] = i;
        }
        std::optional<std::size_t> anchor;
        for (std::size_t t = 0; t < theirs_.size(); ++t) {
            if (openAs[t])
                anchor = openAs[t];
            if (theirsRole_[t] != Role::Arrival)
                continue;
            const auto inBase = find(inBase_, theirsKeys_[t]);
            if (inBase && !changedThere(base_[*inBase], theirs_[t])) {
                // Closed here, and not changed there since: it stays closed.
                result_.changesTheirs = true;
                continue;
            }
            (anchor ? after_[*anchor] : front_).push_back({t, inBase});
        }
    }

    void emitArrivals(const std::vector<Arrival> &arrivals)
    {
        for (const Arrival &arrival : arrivals) {
            SavedNote note = theirs_[arrival.theirs];
            if (arrival.base)
                note.frame = base_[*arrival.base].frame;
            result_.toOpen.push_back({result_.notes.size(), arrival.base.has_value()});
            result_.notes.push_back({std::move(note), std::nullopt});
        }
    }

    void mergeOurs(std::size_t i)
    {
        const SavedNote &mine = ours_[i];
        const SavedNote *base = baseOf(i);
        const Match &match = matches_[i];
        if (!match.theirs) {
            if (base && mine.text == base->text && mine.color == base->color) {
                result_.toClose.push_back(i);
                return;
            }
            // New here, or changed here since the other side closed it.
            result_.changesTheirs = true;
            result_.notes.push_back({mine, i});
            return;
        }
        const SavedNote &other = theirs_[*match.theirs];
        const Take text = textOf(i, other);
        const Take color = mergeColor(base ? &base->color : nullptr, mine.color, other.color,
            wroteHere(mine.id, NoteField::Color, other.color));
        SavedNote note = mine;
        NoteUpdate update{i, std::nullopt, std::nullopt, std::nullopt};
        if (other.id != mine.id)
            update.id = note.id = other.id;
        if (text == Take::Theirs)
            update.text = note.text = other.text;
        if (color == Take::Theirs)
            update.color = note.color = other.color;
        if (update.id || update.text || update.color)
            result_.toUpdate.push_back(std::move(update));
        result_.changesTheirs |= note.text != other.text || note.color != other.color;
        result_.notes.push_back({std::move(note), i});
        if (match.copy) {
            SavedNote copy = theirs_[*match.copy];
            copy.frame = mine.frame;
            result_.conflicts.push_back({result_.notes.size(), i});
            result_.notes.push_back({std::move(copy), std::nullopt});
        } else if (text == Take::Both) {
            result_.changesTheirs = true;
            result_.conflicts.push_back({result_.notes.size(), i});
            result_.notes.push_back(
                {{makeId_(), other.text, mine.frame, other.color}, std::nullopt});
        }
    }

    std::span<const SavedNote> base_;
    std::span<const SavedNote> ours_;
    std::span<const SavedNote> theirs_;
    const WrittenHere &written_;
    const std::function<std::string()> &makeId_;
    std::vector<Key> oursKeys_;
    std::vector<Key> theirsKeys_;
    Positions inBase_;
    Positions inTheirs_;
    std::vector<Match> matches_;
    std::vector<Role> theirsRole_;
    // Arrivals before every open note, and after each open note (by its position in ours).
    std::vector<Arrival> front_;
    std::map<std::size_t, std::vector<Arrival>> after_;
    NotesMerge result_;
};

} // namespace

NotesMerge mergeNotes(std::span<const SavedNote> base, std::span<const SavedNote> ours,
    std::span<const SavedNote> theirs, const WrittenHere &written,
    const std::function<std::string()> &makeId)
{
    return Merger(base, ours, theirs, written, makeId).merge();
}

std::vector<SavedNote> baseWithNotesMadeHere(std::span<const SavedNote> base,
    std::span<const SavedNote> ours, std::span<const SavedNote> theirs)
{
    std::vector<SavedNote> made(base.begin(), base.end());
    const auto holds = [](std::span<const SavedNote> notes, const std::string &id) {
        return std::any_of(
            notes.begin(), notes.end(), [&id](const SavedNote &note) { return note.id == id; });
    };
    for (const SavedNote &note : ours) {
        if (!holds(base, note.id) && holds(theirs, note.id))
            made.push_back(SavedNote{note.id, {}, note.frame, {}});
    }
    return made;
}
