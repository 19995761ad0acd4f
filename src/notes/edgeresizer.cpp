/*
 * Filters the mouse events of watched widgets, maps each position into window coordinates and asks
 * edgesAt which edges it lies on. A move with no button held sets the cursor and still reaches the
 * widget; a left press on an edge is consumed and becomes a system resize. restingCursors_ serves
 * both as the list of watched widgets and as the cursor to restore away from the edges.
 */
#include "notes/edgeresizer.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int cornerReach = 14;

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge;
    const bool right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge;
    const bool bottom = edges & Qt::BottomEdge;
    if ((top && left) || (bottom && right))
        return Qt::SizeFDiagCursor;
    if ((top && right) || (bottom && left))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

EdgeResizer::EdgeResizer(QWidget *window) : QObject(window), window_(window)
{
    watch(window);
}

void EdgeResizer::watch(QWidget *child)
{
    // Without tracking, moves arrive just while a button is held, and the cursor would not change
    // on hover.
    child->setMouseTracking(true);
    // Read once, here: a shape the widget is given later is replaced by this one at the next hover
    // away from an edge.
    restingCursors_.insert(child, child->cursor().shape());
    child->installEventFilter(this);
}

Qt::Edges EdgeResizer::edgesAt(const QPoint &pos, const QSize &size)
{
    Qt::Edges edges;
    const bool nearLeft = pos.x() < grip;
    const bool nearRight = pos.x() >= size.width() - grip;
    const bool nearTop = pos.y() < grip;
    const bool nearBottom = pos.y() >= size.height() - grip;
    const bool cornerLeft = pos.x() < cornerReach;
    const bool cornerRight = pos.x() >= size.width() - cornerReach;
    const bool cornerTop = pos.y() < cornerReach;
    const bool cornerBottom = pos.y() >= size.height() - cornerReach;
    // In a window 200 wide and 100 high, (10, 2) is near the top and within the corner's reach, so
    // it gives left and top; (10, 50) gives nothing.
    if (nearLeft || ((nearTop || nearBottom) && cornerLeft))
        edges |= Qt::LeftEdge;
    if (nearRight || ((nearTop || nearBottom) && cornerRight))
        edges |= Qt::RightEdge;
    if (nearTop || ((nearLeft || nearRight) && cornerTop))
        edges |= Qt::TopEdge;
    if (nearBottom || ((nearLeft || nearRight) && cornerBottom))
        edges |= Qt::BottomEdge;
    return edges;
}

bool EdgeResizer::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !restingCursors_.contains(widget))
        return false;
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = widget->mapTo(window_, mouse->position().toPoint());
    const Qt::Edges edges = edgesAt(pos, window_->size());

    if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        if (edges)
            widget->setCursor(cursorFor(edges));
        else
            widget->setCursor(restingCursors_.value(widget));
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
        emit resizeStarted();
        // There is no handle until the native window exists; the press is consumed all the same.
        if (QWindow *handle = window_->windowHandle())
            handle->startSystemResize(edges);
        return true;
    }
    return false;
}
