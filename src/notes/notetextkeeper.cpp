/*
 * Maintains the note's exact text as UTF-8 beside a view that alters line breaks, re-encoding the
 * blocks an edit touched where it can. Document changes merely widen a pending range in
 * noteChange; the next utf8() call maps it to old and new blocks, rebuilds their text with
 * faithfulText, splices it into utf8_ and moves the offsets behind it. utf8Starts_ and utf8Ends_
 * have one entry per view block; where one block's end equals the next one's start, both are
 * pieces of one line.
 */
#include "notes/notetextkeeper.h"

#include "notes/faithfultext.h"
#include "notes/notetextview.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// Pastes whose redo keeps what they brought: how many, and how long each at most.
constexpr std::size_t recentInserts = 8;
constexpr qsizetype recentInsertLength = 65536;

// How many bytes `text` takes in UTF-8, as QString::toStdString writes it.
std::size_t utf8Length(QStringView text)
{
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is two UTF-16 units but four bytes, so the second half is skipped.
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            bytes += 4, ++i;
        else
            bytes += 3;
    }
    return bytes;
}

// How many bytes the line break at `at` in `utf8` takes: CR LF, CR or LF, or one of the
// three-byte characters the view also breaks at (U+2029, U+FDD0, U+FDD1).
std::size_t lineBreakLength(const std::string &utf8, std::size_t at)
{
    // CR LF is tested first, or its CR would count as a break of one byte. `at` must lie on a line
    // break.
    if (utf8.compare(at, 2, "\r\n") == 0)
        return 2;
    return utf8[at] == '\r' || utf8[at] == '\n' ? 1 : 3;
}

QString fromUtf8(const std::string &utf8, std::size_t from, std::size_t to)
{
    return QString::fromUtf8(utf8.data() + from, qsizetype(to - from));
}

} // namespace

NoteTextKeeper::NoteTextKeeper(NoteTextView *view, QString text)
    : QObject(view), view_(view), utf8_(text.toStdString())
{
    // The view is filled before contentsChange is connected, so that filling it is not recorded as
    // an edit. The endings are counted from `text` itself, as the view no longer tells them apart.
    view_->setHeldText(asTextViewHolds(text));
    endingCounts_ = lineEndingCounts(text);
    text = QString();
    const auto blocks = std::size_t(view_->document()->blockCount());
    utf8Starts_.resize(blocks);
    utf8Ends_.resize(blocks);
    measure(0, 0, int(blocks) - 1);
    connect(view_->document(), &QTextDocument::contentsChange, this, &NoteTextKeeper::noteChange);
    view_->setKeeper(this);
}

NoteTextKeeper::Insertion::Insertion(NoteTextKeeper *keeper, const QString &text) : keeper_(keeper)
{
    if (!keeper_)
        return;
    // Up to date first, so that the next change read is the insertion alone.
    (void)keeper_->utf8();
    keeper_->inserted_ = text;
    const QString &came = keeper_->inserted_;
    auto &recent = keeper_->recentInserts_;
    // Just texts the view would alter are remembered; others come back from it unchanged. A
    // repeated text moves to the front, and the oldest drops out beyond the limit.
    if (came.size() > 1 && came.size() <= recentInsertLength && asTextViewHolds(came) != came) {
        std::erase_if(recent, [&came](const Recent &one) { return one.text == came; });
        recent.insert(recent.begin(), Recent{came, insertedText(came).heldLength});
        if (recent.size() > recentInserts)
            recent.pop_back();
    }
}

NoteTextKeeper::Insertion::~Insertion()
{
    if (!keeper_)
        return;
    (void)keeper_->utf8();
    keeper_->inserted_.clear();
}

// Valid while no change is pending, because it combines the view's current blocks with the stored
// offsets; textBetween calls utf8() first for that reason.
std::size_t NoteTextKeeper::offsetOf(int position) const
{
    // Within a block every character of the view is one of the text.
    const QTextBlock block = view_->document()->findBlock(position);
    return utf8Starts_[std::size_t(block.blockNumber())]
        + utf8Length(QStringView(block.text()).first(position - block.position()));
}

QString NoteTextKeeper::textBetween(int from, int to)
{
    const std::string &whole = utf8();
    return fromUtf8(whole, offsetOf(from), offsetOf(to));
}

void NoteTextKeeper::noteChange(int position, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved);
    // The untouched end is counted from the back, so it stays comparable when later edits shift
    // positions. Inserting one character at 10 and then one at 4, with counts of 21 and 22, gives
    // tails of 10 and 17; the kept 4 and 10 mark positions 4 to 12 as changed.
    const int tail = std::max(0, view_->document()->characterCount() - (position + charsAdded));
    if (changedFrom_ < 0) {
        changedFrom_ = position;
        unchangedTail_ = tail;
    } else {
        changedFrom_ = std::min(changedFrom_, position);
        unchangedTail_ = std::min(unchangedTail_, tail);
    }
}

// Reads break lengths from utf8_, which must therefore already hold the new text. The break after
// `last` is left unmeasured, as it lies outside the replaced part.
void NoteTextKeeper::measure(int first, std::size_t offset, int last)
{
    QTextBlock block = view_->document()->findBlockByNumber(first);
    for (int i = first; i <= last && block.isValid(); ++i, block = block.next()) {
        const auto at = std::size_t(i);
        utf8Starts_[at] = offset;
        offset += utf8Length(block.text());
        utf8Ends_[at] = offset;
        if (i == last || NoteTextView::continuesLine(block.next()))
            continue;
        offset += lineBreakLength(utf8_, offset);
    }
}

const std::string &NoteTextKeeper::utf8()
{
    if (changedFrom_ < 0)
        return utf8_;
    const QTextDocument *document = view_->document();
    const int oldCount = int(utf8Starts_.size());
    const int newCount = document->blockCount();
    const int end = document->characterCount() - 1;
    // Later deletions can leave the recorded start beyond the end of the document, hence the
    // clamping here and below.
    const int changeStart = std::min(changedFrom_, end);
    QTextBlock first = document->findBlock(changeStart);
    QTextBlock last
        = document->findBlock(std::min(std::max(end + 1 - unchangedTail_, changeStart), end));
    int firstNo = first.blockNumber();
    int lastNo = last.blockNumber();
    // As many blocks follow the change now as before it. Enter in block 4 of 10 gives newCount 11
    // and lastNo 5, so oldLast is 10 - (11 - 5) = 4.
    int oldLast = oldCount - (newCount - lastNo);
    // A joint made or undone at the edge of the change is part of it.
    for (bool grown = true; grown && firstNo <= oldLast;) {
        grown = false;
        // The view and the stored offsets disagree on whether a line break precedes this block, so
        // the block before is taken in, and the break between them is rewritten too.
        if (firstNo > 0
            && NoteTextView::continuesLine(first)
                != (utf8Starts_[std::size_t(firstNo)] == utf8Ends_[std::size_t(firstNo) - 1])) {
            first = first.previous();
            --firstNo;
            grown = true;
        }
        if (lastNo + 1 < newCount
            && NoteTextView::continuesLine(last.next())
                != (utf8Starts_[std::size_t(oldLast) + 1] == utf8Ends_[std::size_t(oldLast)])) {
            last = last.next();
            ++lastNo;
            ++oldLast;
            grown = true;
        }
    }
    if (firstNo > oldLast) {
        // Not a change these blocks can hold: read the whole text again.
        first = document->firstBlock();
        last = document->lastBlock();
        firstNo = 0;
        lastNo = newCount - 1;
        oldLast = oldCount - 1;
    }

    const std::size_t from = utf8Starts_[std::size_t(firstNo)];
    const std::size_t to = utf8Ends_[std::size_t(oldLast)];
    // Only the part the edit touched is read back into characters.
    const QString before = fromUtf8(utf8_, from, to);
    std::vector<InsertedText> inserted;
    inserted.reserve(recentInserts_.size() + 1);
    // The insertion in progress goes first, so it wins over an earlier one that reads the same in
    // the view.
    if (!inserted_.isEmpty())
        inserted.push_back(insertedText(inserted_));
    for (const Recent &earlier : recentInserts_)
        inserted.push_back({earlier.text, earlier.heldLength});
    // The ending comes from the counts of the whole note, as the edited blocks alone may contain
    // no line break.
    const QString part = faithfulText(
        before, NoteTextView::heldText(first, last), usualLineEnding(endingCounts_), inserted);
    const auto removed = lineEndingCounts(before);
    const auto added = lineEndingCounts(part);
    // Adjusting by the difference avoids counting the whole note again.
    for (std::size_t i = 0; i < endingCounts_.size(); ++i)
        endingCounts_[i] += added[i] - removed[i];
    const std::string partUtf8 = part.toStdString();
    utf8_.replace(from, to - from, partUtf8);
    // Unsigned: what wraps around comes back when added.
    const std::size_t shift = partUtf8.size() - (to - from);

    const auto firstAt = std::ptrdiff_t(firstNo);
    const auto made = std::size_t(lastNo) - std::size_t(firstNo) + 1;
    // Swaps the old blocks' entries for zeros, one per new block, which measure then fills in.
    // Both lists end up with newCount entries.
    const auto renew = [&](auto &offsets) {
        offsets.erase(offsets.begin() + firstAt, offsets.begin() + oldLast + 1);
        offsets.insert(offsets.begin() + firstAt, made, 0);
    };
    renew(utf8Starts_);
    renew(utf8Ends_);
    measure(firstNo, from, lastNo);
    for (auto i = std::size_t(lastNo) + 1; i < utf8Starts_.size(); ++i) {
        utf8Starts_[i] += shift;
        utf8Ends_[i] += shift;
    }
    // Cleared last: a negative value marks utf8_ and the offsets as current, and the next call
    // returns at once.
    changedFrom_ = -1;
    return utf8_;
}
