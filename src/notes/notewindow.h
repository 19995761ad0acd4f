#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include "platform/coordinates.h"
#include "storage/reusableshared.h"
#include "storage/savednote.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class CloseButton;
class EdgeResizer;
class NoteTextKeeper;
class NoteTextView;
class PauseButton;
class KeptCopyButton;
class SaveProblemMark;
class QAction;

// One note on screen: a frameless window of the note colour with a top band that holds the close
// button on the left and the pause button on the right, and the note's text below. It reports
// moves, finished resizes and closing; the controller decides what they mean.
class NoteWindow final : public QWidget {
    Q_OBJECT
public:
    // A note of that colour at `geometry` (Qt's coordinates) holding `text`, with its text view,
    // close and pause buttons.
    explicit NoteWindow(
        const QColor &noteColor, const QRect &geometry = {}, const QString &text = QString());

    // The note's identifier, a fresh upper-case UUID unless the controller gives another.
    [[nodiscard]] const QString &noteID() const { return noteID_; }
    // A fresh identifier, as a new note gets.
    [[nodiscard]] static QString freshID();
    void setNoteID(QString id)
    {
        noteID_ = std::move(id);
        outdateRecord();
    }
    [[nodiscard]] NoteTextView *textView() const { return textView_; }
    [[nodiscard]] PauseButton *pauseButton() const { return pauseButton_; }

    // The text as the notes file holds it, in UTF-8: every character the note was given, and
    // after an edit only what the edit changed (faithfultext.h). Only the blocks an edit touched
    // are read from the text view again and converted (notetextkeeper.h).
    [[nodiscard]] const std::string &savedText();
    // The note's record for the notes file, its frame taken relative to `primary`, the primary
    // screen's geometry. The same record as last time while the identifier, the text, the frame
    // and the primary screen are as they were then; when one of the first three changes, the
    // note reports recordOutdated, so that a save of many notes need look at this one alone.
    [[nodiscard]] std::shared_ptr<const SavedNote> savedRecord(const QtRect &primary);

    // The commands offered by a right-click in the top band.
    void setBandMenuActions(QList<QAction *> actions) { bandActions_ = std::move(actions); }

    // The note's colour: the word the notes file keeps for it, empty for the default
    // (notecolors.h). Another colour outdates the record.
    [[nodiscard]] const std::string &colorKey() const { return colorKey_; }
    void setColor(std::string key);
    // The size of the text, a percentage of the usual size; the frame stays as it is.
    void setTextSize(int percent);
    [[nodiscard]] CloseButton *closeButton() const { return closeButton_; }
    // While saving fails, a mark in the band says so, its tool tip why, and a click on it asks
    // for the save to be tried again (`saveRetryRequested`); empty hides it.
    void setSaveProblem(const QString &problem);
    [[nodiscard]] SaveProblemMark *saveProblemMark() const { return saveProblem_; }
    // After another program's version of the notes file was kept aside, a sign in the band says
    // where, until the user clicks it away (`keptCopyDismissed`); empty hides it.
    void setKeptCopyNotice(const QString &notice);
    // The sign of this note alone (a note that holds another computer's text), shown before any
    // notice of all the notes until the user clicks it away; that click dismisses nothing else.
    void setOwnNotice(const QString &notice);
    // Takes the other computer's version of the text: only the part that differs is replaced, so
    // that the cursor, the selection and the view stay where the text around them is unchanged.
    // It is no edit of the user's (`edited` is not told, the record is outdated), and the undo
    // history, which cannot undo across it, is cleared.
    void takeText(const std::string &text);
    [[nodiscard]] KeptCopyButton *keptCopyButton() const { return keptCopy_; }
    // The frame the notes file keeps for a note shown at another one than it was saved with, until
    // the user moves or resizes it; nothing once they have.
    void keepFrame(std::string frame)
    {
        keptFrame_ = std::move(frame);
        outdateRecord();
    }
    // True for a moment after the note is shown, while the window manager places it: moves and
    // resizes then are not reported, unless the user has pressed on the note or typed into it.
    [[nodiscard]] bool isBeingPlaced() const { return placing_.isActive(); }
    // Moves the note as part of its placing (`placed`): not reported as the user's move.
    void moveWhilePlacing(const QPoint &position);
    // The note's frame (Qt's coordinates) as the notes file keeps it: the window's, or where the
    // window system tells no positions (Wayland, which reports every window at 0, 0), the place
    // Pemblet asked for, with the window's size.
    [[nodiscard]] QRect noteGeometry() const;

    // Closes the note at the user's request: its close button, Close Note, or the window
    // manager's close of this one window. Only such a close reports `closing`; Qt also closes
    // every window when the application quits, and the notes must outlive that.
    void closeByUser();

    static constexpr int bandHeight = 28;
    static constexpr int bottomInset = 6;
    static constexpr QSize minimumNoteSize{140, 100};
    // A resize counts as finished when no further resize came for this long.
    static constexpr int resizeSettleMs = 250;
    // For this long after the note is shown, moves and resizes are the window manager placing it.
    static constexpr int placementMs = 1000;
    // While the user types, the window's title follows the text at most this often.
    static constexpr int titleDelayMs = 400;

signals:
    void moved(NoteWindow *window);
    void resizeEnded(NoteWindow *window);
    void closing(NoteWindow *window);
    void keptCopyDismissed();
    void saveRetryRequested();
    // The window manager has placed the note after it was shown, and the user has not moved it
    // meanwhile; once per showing.
    void placed(NoteWindow *window);
    // The user changed the note's text; its record is already outdated. Told as soon as the text
    // view's document holds the change, before the view lays it out and paints it.
    void edited(NoteWindow *window);
    // The last record savedRecord() gave no longer holds the note's text, frame, identifier or
    // colour; once per record.
    void recordOutdated(NoteWindow *window);
    // The user turned the wheel with Ctrl held over the note: `steps` notches, up positive.
    void textSizeStepped(int steps);
    // The note's menu, or its text's, is about to open: what it shows should be brought up to date.
    void menuRequested();
    // The note has painted for the first time.
    void firstPainted();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tells a Ctrl+wheel turn as text size steps; false for any other wheel event.
    bool stepTextSize(QWheelEvent *event);
    void layoutParts();
    // The signs in the band, in their order.
    [[nodiscard]] std::array<QWidget *, 2> bandSigns() const;
    // The buttons in the band the keyboard can reach, from left to right: the close button, the
    // signs shown, the pause button.
    [[nodiscard]] QList<QWidget *> bandButtons() const;
    // The keyboard's menu (Shift+F10, as the Menu key): that of the text, or of the band.
    void openMenuFromKeyboard();
    // From the text to the band's first button, or from the band back to the text.
    void switchFocusArea();
    // Names the window after the note's first line, for task bars, switchers and screen readers.
    void updateTitle();
    void outdateRecord();

    QString noteID_;
    QColor noteColor_;
    std::string colorKey_;
    // Wheel turns with Ctrl held that make no whole notch yet, as touchpads send them.
    int wheelAngle_ = 0;
    NoteTextView *textView_ = nullptr;
    PauseButton *pauseButton_ = nullptr;
    NoteTextKeeper *text_ = nullptr;
    std::optional<std::string> keptFrame_;
    // The record given out last, as unchanging, and the two given out before it, kept for their
    // memory: once nobody else holds one, the next record is written into it.
    ReusableShared<SavedNote, 2> records_;
    QRect recordGeometry_;
    QtRect recordPrimary_;
    CloseButton *closeButton_ = nullptr;
    SaveProblemMark *saveProblem_ = nullptr;
    KeptCopyButton *keptCopy_ = nullptr;
    EdgeResizer *resizer_ = nullptr;
    QList<QAction *> bandActions_;
    QTimer resizeSettle_;
    QTimer titleDelay_;
    QTimer placing_;
    QSize settledSize_;
    QPoint reportedPos_;
    const bool positionsTold_;
    QPoint askedPos_;
    bool closingByUser_ = false;
    // While the other computer's text goes in (takeText): no edit of the user's.
    bool takingText_ = false;
    QString ownNotice_;
    QString allNotice_;
    bool painted_ = false;
    bool placedPending_ = false;
    // Set while the band is dragged by hand, where the window system cannot move the window.
    std::optional<QPoint> dragOffset_;
};
