#include "notes/notetextkeeper.h"

#include "notes/faithfultext.h"
#include "notes/notetextview.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

NoteTextKeeper::NoteTextKeeper(NoteTextView *view, QString text)
    : QObject(view), view_(view), text_(std::move(text))
{
    view_->setHeldText(asTextViewHolds(text_));
    const auto blocks = std::size_t(view_->document()->blockCount());
    starts_.resize(blocks);
    ends_.resize(blocks);
    measure(0, 0, int(blocks) - 1);
    endingCounts_ = lineEndingCounts(text_);
    connect(view_->document(), &QTextDocument::contentsChange, this, &NoteTextKeeper::noteChange);
}

void NoteTextKeeper::noteChange(int position, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved);
    const int tail = std::max(0, view_->document()->characterCount() - (position + charsAdded));
    if (changedFrom_ < 0) {
        changedFrom_ = position;
        unchangedTail_ = tail;
    } else {
        changedFrom_ = std::min(changedFrom_, position);
        unchangedTail_ = std::min(unchangedTail_, tail);
    }
}

void NoteTextKeeper::measure(int first, qsizetype offset, int last)
{
    QTextBlock block = view_->document()->findBlockByNumber(first);
    for (int i = first; i <= last && block.isValid(); ++i, block = block.next()) {
        starts_[std::size_t(i)] = offset;
        offset += block.length() - 1;
        ends_[std::size_t(i)] = offset;
        if (i == last || NoteTextView::continuesLine(block.next()))
            continue;
        offset += QStringView(text_).mid(offset, 2) == u"\r\n" ? 2 : 1;
    }
}

const QString &NoteTextKeeper::text()
{
    if (changedFrom_ < 0)
        return text_;
    const QTextDocument *document = view_->document();
    const int oldCount = int(starts_.size());
    const int newCount = document->blockCount();
    QTextBlock first = document->findBlock(changedFrom_);
    QTextBlock last = document->findBlock(std::clamp(
        document->characterCount() - unchangedTail_, changedFrom_, document->characterCount() - 1));
    int firstNo = first.blockNumber();
    int lastNo = last.blockNumber();
    int oldLast = oldCount - (newCount - lastNo);
    // A joint made or undone at the edge of the change is part of it.
    for (bool grown = true; grown && firstNo <= oldLast;) {
        grown = false;
        if (firstNo > 0
            && NoteTextView::continuesLine(first)
                != (starts_[std::size_t(firstNo)] == ends_[std::size_t(firstNo) - 1])) {
            first = first.previous();
            --firstNo;
            grown = true;
        }
        if (lastNo + 1 < newCount
            && NoteTextView::continuesLine(last.next())
                != (starts_[std::size_t(oldLast) + 1] == ends_[std::size_t(oldLast)])) {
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

    const qsizetype from = starts_[std::size_t(firstNo)];
    const qsizetype to = ends_[std::size_t(oldLast)];
    const QStringView before = QStringView(text_).sliced(from, to - from);
    const QString part
        = faithfulText(before, NoteTextView::heldText(first, last), usualLineEnding(endingCounts_));
    const auto removed = lineEndingCounts(before);
    const auto added = lineEndingCounts(part);
    for (std::size_t i = 0; i < endingCounts_.size(); ++i)
        endingCounts_[i] += added[i] - removed[i];
    const qsizetype shift = part.size() - (to - from);
    text_.replace(from, to - from, part);

    const auto firstAt = std::ptrdiff_t(firstNo);
    starts_.erase(starts_.begin() + firstAt, starts_.begin() + oldLast + 1);
    ends_.erase(ends_.begin() + firstAt, ends_.begin() + oldLast + 1);
    const auto made = std::size_t(lastNo) - std::size_t(firstNo) + 1;
    starts_.insert(starts_.begin() + firstAt, made, 0);
    ends_.insert(ends_.begin() + firstAt, made, 0);
    measure(firstNo, from, lastNo);
    for (auto i = std::size_t(lastNo) + 1; i < starts_.size(); ++i) {
        starts_[i] += shift;
        ends_[i] += shift;
    }
    changedFrom_ = -1;
    return text_;
}
