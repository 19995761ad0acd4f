// The floor of any Qt Widgets program for bench/run: one frameless window of a note's size,
// filled with a note's colour, and nothing else. What Qt itself takes to start and paint one
// window, and what it keeps resident for it, is read against Pemblet's figures.
//
//   bench-bareqt

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>

namespace {

class Window final : public QWidget {
public:
    Window() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) { }

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0.95F, 0.92F, 0.86F));
    }
};

} // namespace

int main(int argc, char **argv)
{
    const QApplication app(argc, argv);
    Window window;
    window.setGeometry(600, 340, 200, 160);
    window.show();
    return QApplication::exec();
}
