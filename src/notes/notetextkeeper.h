#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <string>
#include <vector>

class NoteTextView;

// The note's text, exactly as it was given, kept in step with the edits in its text view, in
// UTF-8 alone (the view holds the characters too). After an edit only the blocks it touched are
// read again and put through `faithfulText`, so that a keystroke in a long note costs what the
// edit changed, not the whole text.
class NoteTextKeeper final : public QObject {
    Q_OBJECT
public:
    // Shows `text` in `view` and follows the edits from then on.
    NoteTextKeeper(NoteTextView *view, QString text);

    // The note's text after the edits made so far, in UTF-8.
    [[nodiscard]] const std::string &utf8();

    // The note's characters between the view's positions `from` and `to` (from <= to), exactly
    // as the note's text holds them: its own line endings, no-break spaces and line separators,
    // and nothing for a joint.
    [[nodiscard]] QString textBetween(int from, int to);

    // While it lives, `text` (a paste or a drop on its way into the view) goes into the note's
    // text as it came, line endings and all, where the edit is that insertion.
    class Insertion {
    public:
        Insertion(NoteTextKeeper *keeper, const QString &text);
        ~Insertion();
        Insertion(const Insertion &) = delete;
        Insertion &operator=(const Insertion &) = delete;

    private:
        NoteTextKeeper *keeper_;
    };

private:
    // Where the view's position `position` lies in `utf8_`, which is up to date.
    [[nodiscard]] std::size_t offsetOf(int position) const;
    void noteChange(int position, int charsRemoved, int charsAdded);
    // Where the view's blocks `first` to `last` begin and end in `utf8_`, the first beginning at
    // `offset`.
    void measure(int first, std::size_t offset, int last);

    NoteTextView *view_;
    std::string utf8_;
    // Per block of the view, where its characters begin and end in `utf8_`; a block that
    // continues a line begins where the one before it ends.
    std::vector<std::size_t> utf8Starts_;
    std::vector<std::size_t> utf8Ends_;
    // LF, CR LF, CR.
    std::array<qsizetype, 3> endingCounts_{};
    // The span of the view's text that edits changed since `utf8_` was last brought up to date:
    // from `changedFrom_` (−1: none) to `unchangedTail_` characters before its end.
    int changedFrom_ = -1;
    int unchangedTail_ = 0;
    // What a paste or a drop is putting in, as it came; empty outside one.
    QString inserted_;
    // The last few short pastes that held a line break, newest first: their redo puts them back
    // as they came.
    struct Recent {
        QString text;
        qsizetype heldLength;
    };
    std::vector<Recent> recentInserts_;
};
