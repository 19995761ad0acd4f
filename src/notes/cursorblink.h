#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// A text cursor blinks while the user works and then stands still, shown, once no input came for
// a while, as GTK's and the desktops' cursor-blink timeout has it: a note left with the focus
// then wakes the program no more. How fast it blinks, or whether at all, is the desktop's
// setting as Qt reads it; Qt reads no timeout, so this one is GTK's default.
class CursorBlinkLimit final : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 10000;

    // Lets the cursor of `view` blink again at each input it gets, until the timeout.
    static void watch(QWidget *view);
    // For tests: another timeout, from the next input on.
    static void setTimeout(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CursorBlinkLimit(QObject *parent);
    static CursorBlinkLimit &instance();
    void inputCame();
    void timeUp();

    QTimer stop_;
    QElapsedTimer sinceInput_;
    int timeoutMs_ = defaultTimeoutMs;
    bool stopped_ = false;
};
