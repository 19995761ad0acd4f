#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <vector>

class NoteTextView;

// The note's text, exactly as it was given, kept in step with the edits in its text view. After
// an edit only the blocks it touched are read again and put through `faithfulText`, so that a
// keystroke in a long note costs what the edit changed, not the whole text.
class NoteTextKeeper final : public QObject {
    Q_OBJECT
public:
    // Shows `text` in `view` and follows the edits from then on.
    NoteTextKeeper(NoteTextView *view, QString text);

    // The note's text after the edits made so far.
    [[nodiscard]] const QString &text();
    // Whether an edit came since the last `text()`.
    [[nodiscard]] bool isStale() const { return changedFrom_ >= 0; }

private:
    void noteChange(int position, int charsRemoved, int charsAdded);
    // Where each block of the view begins and ends in `text_`, and how often each line ending
    // occurs in it, from the view's blocks `first` on and `text_` from `offset` on.
    void measure(int first, qsizetype offset, int last);

    NoteTextView *view_;
    QString text_;
    // Per block of the view, where its characters begin and end in `text_`; a block that
    // continues a line begins where the one before it ends.
    std::vector<qsizetype> starts_;
    std::vector<qsizetype> ends_;
    // LF, CR LF, CR.
    std::array<qsizetype, 3> endingCounts_{};
    // The span of the view's text that edits changed since `text_` was last brought up to date:
    // from `changedFrom_` (−1: none) to `unchangedTail_` characters before its end.
    int changedFrom_ = -1;
    int unchangedTail_ = 0;
};
