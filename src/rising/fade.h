#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPropertyAnimation>

class QWidget;

// Fades a window in from fully transparent over 1.4 seconds, slow at both ends. Each step is sent
// to the window system at once, so the server shows a fade and not one jump at the end.
class Fade final : public QObject {
    Q_OBJECT
public:
    explicit Fade(QWidget *window);

    // Sets the window transparent and fades it in; a fade already running starts over.
    void restart();

    static constexpr int durationMs = 1400;
    // The ease-in-ease-out timing curve, cubic Bézier (0.42, 0) (0.58, 1).
    [[nodiscard]] static QEasingCurve curve();

private:
    QWidget *window_;
    QPropertyAnimation animation_;
};
