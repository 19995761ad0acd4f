#pragma once

#include <QHash>
#include <QObject>

class QWidget;

// Lets the user resize a frameless window from its edges and corners. It watches the window and
// the children that reach its edges, shows the resize cursors there and hands a press to the
// window manager's own resize, so the resize feels like any other window's.
class EdgeResizer final : public QObject {
    Q_OBJECT
public:
    explicit EdgeResizer(QWidget *window);

    // Children lying along the window's edges, whose presses near an edge resize the window.
    void watch(QWidget *child);

    static constexpr int grip = 5;
    // The edges a point in window coordinates lies on; corners reach a little further.
    [[nodiscard]] static Qt::Edges edgesAt(const QPoint &pos, const QSize &size);

signals:
    // The user pressed on an edge; the window manager's resize follows.
    void resizeStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    QHash<QWidget *, Qt::CursorShape> restingCursors_;
};
