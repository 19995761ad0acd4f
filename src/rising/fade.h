#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

class QWidget;

// Fades windows in from fully transparent over 1.4 seconds, slow at both ends: all of them on one
// clock, whose steps come no faster than a screen shows them. A step sends a window's opacity only
// when it shows another level than the last one sent (a compositor draws 256 of them), and all
// that a step changed goes to the window system in one flush, so the server shows a fade and not
// one jump at the end.
class Fade final : public QObject {
    Q_OBJECT
public:
    explicit Fade(QObject *parent = nullptr);

    // Makes the windows transparent and fades them in; a window whose fade is running starts over.
    void start(const QList<QWidget *> &windows);
    // The window's fade ends where it is, untold: the window is going.
    void forget(const QWidget *window);
    [[nodiscard]] bool isFading(const QWidget *window) const;
    [[nodiscard]] bool isRunning() const { return !fading_.empty(); }

    static constexpr int durationMs = 1400;
    // The ease-in-ease-out timing curve, cubic Bézier (0.42, 0) (0.58, 1).
    [[nodiscard]] static QEasingCurve curve();
    // The levels of opacity a compositor shows.
    static constexpr int levels = 255;

private:
    void step();

    struct Fading {
        QPointer<QWidget> window;
        qint64 startMs = 0;
        int level = 0;
    };
    QEasingCurve curve_ = curve();
    QElapsedTimer clock_;
    QTimer ticks_;
    std::vector<Fading> fading_;
};
