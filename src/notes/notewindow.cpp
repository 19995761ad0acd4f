#include "notes/notewindow.h"

#include "notes/closebutton.h"
#include "notes/edgeresizer.h"
#include "notes/keptcopybutton.h"
#include "notes/longlines.h"
#include "notes/noteaccessible.h"
#include "notes/notebackground.h"
#include "notes/notetextkeeper.h"
#include "notes/notetextview.h"
#include "notes/notetitle.h"
#include "notes/pausebutton.h"
#include "notes/saveproblemmark.h"
#include "notes/textsize.h"
#include "platform/coordinates.h"
#include "platform/windowsystem.h"
#include "storage/changedspan.h"
#include "storage/framestring.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QUuid>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

QPalette notePalette(const QColor &noteColor)
{
    // The ink whose contrast with every note colour is checked (notecolors.h).
    const QColor ink
        = QColor::fromRgbF(float(noteInk.red), float(noteInk.green), float(noteInk.blue));
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, noteColor);
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::AlternateBase, noteColor.darker(105));
        palette.setColor(group, QPalette::Button, noteColor);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::PlaceholderText, ink.lighter(250));
        palette.setColor(group, QPalette::Highlight, QColor::fromRgbF(0.83F, 0.74F, 0.55F));
        palette.setColor(group, QPalette::HighlightedText, ink);
        palette.setColor(group, QPalette::Light, noteColor.lighter(110));
        palette.setColor(group, QPalette::Midlight, noteColor.darker(103));
        palette.setColor(group, QPalette::Mid, noteColor.darker(120));
        palette.setColor(group, QPalette::Dark, noteColor.darker(150));
        palette.setColor(group, QPalette::Shadow, noteColor.darker(220));
    }
    palette.setColor(QPalette::Disabled, QPalette::Text, ink.lighter(250));
    return palette;
}

} // namespace

NoteWindow::NoteWindow(const QColor &noteColor, const QRect &geometry, const QString &text)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      noteID_(freshID()),
      noteColor_(noteColor),
      positionsTold_(windowSystemTellsPositions()),
      askedPos_(geometry.topLeft())
{
    installNoteAccessibility();
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The buttons' tool tips are for every note, not only the one that has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setPalette(notePalette(noteColor));
    setAutoFillBackground(false);
    // The minimum is for the user's resizing: a frame that the notes file gives smaller stays as
    // it is, and the user cannot make the note smaller than that either.
    setMinimumSize(
        geometry.isValid() ? minimumNoteSize.boundedTo(geometry.size()) : minimumNoteSize);
    if (geometry.isValid())
        setGeometry(geometry);

    closeButton_ = new CloseButton(this);
    saveProblem_ = new SaveProblemMark(this);
    keptCopy_ = new KeptCopyButton(this);
    connect(keptCopy_, &QAbstractButton::clicked, this, [this] {
        // The note's own sign goes alone; the notice of all the notes is dismissed on all.
        if (!ownNotice_.isEmpty()) {
            setOwnNotice({});
            return;
        }
        emit keptCopyDismissed();
    });
    connect(saveProblem_, &QAbstractButton::clicked, this, &NoteWindow::saveRetryRequested);
    connect(closeButton_, &QAbstractButton::clicked, this, &NoteWindow::closeByUser);
    resizer_ = new EdgeResizer(this);
    // Whatever the user moves or resizes is theirs, however soon after the note appeared.
    connect(resizer_, &EdgeResizer::resizeStarted, &placing_, &QTimer::stop);

    resizeSettle_.setSingleShot(true);
    resizeSettle_.setInterval(resizeSettleMs);
    connect(&resizeSettle_, &QTimer::timeout, this, [this] {
        settledSize_ = size();
        // Once the user made a small note larger, the usual minimum holds up to that size.
        setMinimumSize(minimumNoteSize.boundedTo(size().expandedTo(minimumSize())));
        keptFrame_.reset();
        outdateRecord();
        emit resizeEnded(this);
    });
    placing_.setSingleShot(true);
    placing_.setInterval(placementMs);
    connect(&placing_, &QTimer::timeout, this, [this] {
        if (std::exchange(placedPending_, false))
            emit placed(this);
    });
    titleDelay_.setSingleShot(true);
    titleDelay_.setInterval(titleDelayMs);
    connect(&titleDelay_, &QTimer::timeout, this, &NoteWindow::updateTitle);

    textView_ = new NoteTextView(this);
    textView_->setAccessibleName(tr("Note text"));
    text_ = new NoteTextKeeper(textView_, text);
    pauseButton_ = new PauseButton(this);
    resizer_->watch(textView_->viewport());
    // For Ctrl+wheel, which the text view would take as a page scroll, and for its menu.
    textView_->viewport()->installEventFilter(this);
    textView_->installEventFilter(this);
    pauseButton_->raise();
    layoutParts();
    setFocusProxy(textView_);
    // The text is what takes the keys whenever the note becomes active, however it does (the
    // window manager's choice after another window closed, a click on the band): without a focus
    // of its own there, Qt gives the focus to the first button, and a space would close the note.
    textView_->setFocus(Qt::OtherFocusReason);
    // The keyboard's ways round a note, Tab being a tab in the text: Shift+F10 opens the menu of
    // what has the focus, as the Menu key does; F6 or Ctrl+Tab takes the focus from the text to
    // the band's buttons and back.
    auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, &NoteWindow::openMenuFromKeyboard);
    auto *areaKeys = new QShortcut(this);
    areaKeys->setKeys({QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6),
        QKeySequence(Qt::CTRL | Qt::Key_Tab),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(areaKeys, &QShortcut::activated, this, &NoteWindow::switchFocusArea);
    // Only after the initial text: from here on each change is an edit. The document tells it
    // before its layout follows the change, so that a save need not wait for the layout; the
    // text keeper, connected first, has noted the change by then.
    connect(textView_->document(), &QTextDocument::contentsChange, this, [this] {
        // A long paste is one edit, told when its last piece is in; the other computer's text is
        // none of the user's.
        if (textView_->isPasting() || takingText_)
            return;
        outdateRecord();
        emit edited(this);
        // The user is at work in the note: whatever moves it from now on is theirs.
        placing_.stop();
        // Not restarted by every key: a title that changes while one types is fine, and the
        // keystroke stays cheap.
        if (!titleDelay_.isActive())
            titleDelay_.start();
    });
    updateTitle();
}

QString NoteWindow::freshID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void NoteWindow::setColor(std::string key)
{
    if (key == colorKey_)
        return;
    colorKey_ = std::move(key);
    noteColor_ = noteColorFor(colorKey_);
    setPalette(notePalette(noteColor_));
    update();
    outdateRecord();
}

void NoteWindow::setTextSize(int percent)
{
    QFont textFont = textView_->font();
    const int pixels = textPixelSize(NoteTextView::fontPixelSize, percent);
    if (textFont.pixelSize() == pixels)
        return;
    textFont.setPixelSize(pixels);
    textView_->setFont(textFont);
    textView_->document()->setDefaultFont(textFont);
}

void NoteWindow::setSaveProblem(const QString &problem)
{
    saveProblem_->setProblem(problem);
    layoutParts();
}

void NoteWindow::setKeptCopyNotice(const QString &notice)
{
    allNotice_ = notice;
    keptCopy_->setNotice(ownNotice_.isEmpty() ? allNotice_ : ownNotice_);
    layoutParts();
}

void NoteWindow::setOwnNotice(const QString &notice)
{
    ownNotice_ = notice;
    setKeptCopyNotice(allNotice_);
}

void NoteWindow::takeText(const std::string &text)
{
    if (savedText() == text)
        return;
    const QString before = QString::fromStdString(savedText());
    const QString after = QString::fromStdString(text);
    const ChangedSpan span = changedSpan(before, after);
    const QString added = after.mid(qsizetype(span.from), qsizetype(span.added));
    const auto heldAsIs = [](const QString &held) {
        if (held.contains(QLatin1Char('\r')))
            return false;
        qsizetype line = 0;
        for (const QChar c : held) {
            line = c == QLatin1Char('\n') ? 0 : line + 1;
            if (line > longestHeldLine)
                return false;
        }
        return true;
    };
    takingText_ = true;
    if (heldAsIs(before) && heldAsIs(after)) {
        // The view's positions are the text's: the part that differs is replaced where it lies,
        // and Qt moves the cursor and the selection with the text around them.
        QTextCursor edit(textView_->document());
        edit.setPosition(int(span.from));
        edit.setPosition(int(span.from + span.removed), QTextCursor::KeepAnchor);
        const NoteTextKeeper::Insertion asItCame(text_, added);
        edit.insertText(added);
    } else {
        // Line endings of its own or lines held in pieces: the whole text again, the cursor and
        // the selection kept where they stood before the part that differs, or moved with what
        // follows it.
        const QTextCursor was = textView_->textCursor();
        const auto moved = [&span](int position) {
            if (std::size_t(position) <= span.from)
                return position;
            if (std::size_t(position) >= span.from + span.removed)
                return int(std::size_t(position) + span.added - span.removed);
            return int(span.from + span.added);
        };
        NoteTextKeeper *old = text_;
        text_ = new NoteTextKeeper(textView_, after);
        delete old;
        const int end = textView_->document()->characterCount() - 1;
        QTextCursor cursor(textView_->document());
        cursor.setPosition(std::min(moved(was.anchor()), end));
        cursor.setPosition(std::min(moved(was.position()), end), QTextCursor::KeepAnchor);
        textView_->setTextCursor(cursor);
    }
    takingText_ = false;
    textView_->document()->clearUndoRedoStacks();
    outdateRecord();
    updateTitle();
}

void NoteWindow::updateTitle()
{
    QString title = emptyNoteTitle();
    for (QTextBlock block = textView_->document()->firstBlock(); block.isValid();
         block = block.next()) {
        // A line held in pieces is read only as far as its title can reach.
        QString line = block.text();
        const auto shown = [](const QString &piece) {
            return std::count_if(piece.begin(), piece.end(), [](QChar c) { return !c.isSpace(); });
        };
        for (qsizetype seen = shown(line);
             seen <= noteTitleLength && NoteTextView::continuesLine(block.next());) {
            block = block.next();
            line.append(block.text());
            seen += shown(block.text());
        }
        if (std::optional<QString> found = titleLine(line)) {
            title = *found;
            break;
        }
    }
    // Qt reads "[*]" in a title as the place of the modified mark; doubled it stands for itself.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    if (title != windowTitle())
        setWindowTitle(title);
}

const std::string &NoteWindow::savedText()
{
    return text_->utf8();
}

void NoteWindow::outdateRecord()
{
    if (!records_.current())
        return;
    records_.retire();
    emit recordOutdated(this);
}

std::shared_ptr<const SavedNote> NoteWindow::savedRecord(const QtRect &primary)
{
    const std::string &text = savedText();
    const QRect frame = noteGeometry();
    // Any edit outdates the record, so only the frame and the screen need a look here.
    if (!records_.current() || recordGeometry_ != frame || !(recordPrimary_ == primary)) {
        std::string id = noteID_.toStdString();
        std::string frameText = keptFrame_.value_or(frameString(fromQt(toQtRect(frame), primary)));
        SavedNote &record = records_.renewed();
        record.id = std::move(id);
        // A record put aside holds room for what typing adds since: a spare record taken again
        // is written into, not made afresh (a fresh one of a long note's size costs a page fault
        // for every 4 KB, about 30 ms at 50 MB).
        if (record.text.capacity() < text.size())
            record.text.reserve(text.size() + text.size() / 8);
        record.text.assign(text);
        record.frame = std::move(frameText);
        record.color = colorKey_;
        recordGeometry_ = frame;
        recordPrimary_ = primary;
    }
    return records_.current();
}

void NoteWindow::layoutParts()
{
    const int w = width();
    const int h = height();
    closeButton_->setGeometry(9, 8, 14, 14);
    // The signs in the band, side by side after the close button, those shown alone, as far as
    // they fit before the pause button; one that does not is hidden, and its explanation goes
    // on the band (event()).
    int signX = 30;
    for (QWidget *sign : bandSigns()) {
        const bool wanted = !sign->accessibleDescription().isEmpty();
        const bool fits = signX + 16 + 3 <= w - 28;
        sign->setGeometry(signX, 7, 16, 16);
        sign->setVisible(wanted && fits);
        if (wanted && fits)
            signX += 19;
    }
    // Called for the first time while the parts are being made.
    if (textView_)
        textView_->setGeometry(EdgeResizer::grip, bandHeight, w - 2 * EdgeResizer::grip,
            std::max(0, h - bandHeight - bottomInset));
    // 8 points in from the right edge and 5 down from the top, wherever the edges go.
    if (pauseButton_)
        pauseButton_->setGeometry(w - 28, 5, 20, 20);
}

std::array<QWidget *, 2> NoteWindow::bandSigns() const
{
    return {saveProblem_, keptCopy_};
}

QList<QWidget *> NoteWindow::bandButtons() const
{
    QList<QWidget *> buttons{closeButton_};
    for (QWidget *sign : bandSigns()) {
        if (sign->isVisibleTo(this))
            buttons.append(sign);
    }
    buttons.append(pauseButton_);
    return buttons;
}

void NoteWindow::openMenuFromKeyboard()
{
    // Qt finds the part that has the focus and the place of its cursor, as for the Menu key.
    if (QWindow *handle = windowHandle()) {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(handle, &event);
    }
}

void NoteWindow::switchFocusArea()
{
    if (bandButtons().contains(focusWidget()))
        textView_->setFocus(Qt::ShortcutFocusReason);
    else
        closeButton_->setFocus(Qt::ShortcutFocusReason);
}

bool NoteWindow::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the band's buttons, never into the text, where Tab is a tab.
    const QList<QWidget *> buttons = bandButtons();
    const qsizetype at = buttons.indexOf(focusWidget());
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = buttons.size();
    buttons[(at + (next ? 1 : count - 1)) % count]->setFocus(
        next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void NoteWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape in the band goes back to the text; a button does not take it.
    if (event->key() == Qt::Key_Escape && bandButtons().contains(focusWidget())) {
        textView_->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool NoteWindow::event(QEvent *event)
{
    // The signs a note too small for them cannot show tell their explanation on the band.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QString told;
        for (const QWidget *sign : bandSigns()) {
            if (sign->isHidden() && !sign->accessibleDescription().isEmpty())
                told.append(sign->toolTip());
        }
        if (help->pos().y() < bandHeight && !told.isEmpty()) {
            QToolTip::showText(help->globalPos(), told, this);
            return true;
        }
    }
    return QWidget::event(event);
}

void NoteWindow::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), noteColor_);
    // A hairline edge keeps the note apart from a light background, as a window frame would.
    // Half a point in, so the line covers the outermost pixels at every scale.
    painter.setPen(QPen(noteColor_.darker(125), 1.0));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (!std::exchange(painted_, true))
        emit firstPainted();
}

void NoteWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Placed by the window manager or mid-resize, the note is saved as it stands at the next save.
    outdateRecord();
    layoutParts();
    if (settledSize_.isEmpty() || placing_.isActive() || !isVisible())
        settledSize_ = size();
    if (isVisible() && size() != settledSize_)
        resizeSettle_.start();
}

void NoteWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Where the window system tells no positions, a move says nothing of where the note is.
    if (!positionsTold_)
        return;
    outdateRecord();
    if (isVisible() && !placing_.isActive() && pos() != reportedPos_) {
        reportedPos_ = pos();
        keptFrame_.reset();
        emit moved(this);
    } else {
        reportedPos_ = pos();
    }
}

void NoteWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window manager places a window as it maps it, and may move it then (to keep it on the
    // screen, say); that is not the user moving the note.
    placing_.start();
    placedPending_ = true;
}

void NoteWindow::moveWhilePlacing(const QPoint &position)
{
    placing_.start();
    askedPos_ = position;
    move(position);
}

QRect NoteWindow::noteGeometry() const
{
    return positionsTold_ ? geometry() : QRect(askedPos_, size());
}

void NoteWindow::closeByUser()
{
    closingByUser_ = true;
    close();
    closingByUser_ = false;
}

void NoteWindow::closeEvent(QCloseEvent *event)
{
    // A close the window system delivers (the window manager's close button or keys) is the
    // user's; one Qt makes itself while quitting is not.
    const bool byUser = closingByUser_ || event->spontaneous();
    event->accept();
    resizeSettle_.stop();
    if (byUser)
        emit closing(this);
}

void NoteWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || event->position().y() >= bandHeight) {
        QWidget::mousePressEvent(event);
        return;
    }
    placing_.stop();
    // The window manager moves the window when it can: snapping, and no lag behind the pointer.
    if (QWindow *handle = windowHandle(); handle && handle->startSystemMove())
        return;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void NoteWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (dragOffset_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *dragOffset_);
    QWidget::mouseMoveEvent(event);
}

void NoteWindow::mouseReleaseEvent(QMouseEvent *event)
{
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

void NoteWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (bandActions_.isEmpty() || event->pos().y() >= bandHeight) {
        QWidget::contextMenuEvent(event);
        return;
    }
    emit menuRequested();
    QMenu menu;
    menu.addActions(bandActions_);
    menu.exec(event->globalPos());
}

bool NoteWindow::stepTextSize(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    wheelAngle_ += event->angleDelta().y();
    const int steps = wheelAngle_ / QWheelEvent::DefaultDeltasPerStep;
    wheelAngle_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        emit textSizeStepped(steps);
    event->accept();
    return true;
}

void NoteWindow::wheelEvent(QWheelEvent *event)
{
    if (!stepTextSize(event))
        QWidget::wheelEvent(event);
}

bool NoteWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched == textView_->viewport())
        return stepTextSize(static_cast<QWheelEvent *>(event));
    // The pointer's menu comes to the viewport, the keyboard's to the view.
    if (event->type() == QEvent::ContextMenu
        && (watched == textView_ || watched == textView_->viewport()))
        emit menuRequested();
    return QWidget::eventFilter(watched, event);
}
