#pragma once

#include <future>
#include <thread>

// Loads the fonts on a thread of its own while the start does other work: the first note cannot
// paint its text before they are, and it is several milliseconds that nothing else waits for.
// First fontconfig's configuration (its files parsed), then, once Qt has started, Qt's list of
// the fonts. The destructor waits for the thread.
class FontWarmup final {
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup &) = delete;
    FontWarmup &operator=(const FontWarmup &) = delete;

    // Waits for the thread when destroyed: made right after the application object, so that the
    // thread's use of Qt ends before that object goes.
    class QtUse final {
    public:
        explicit QtUse(FontWarmup &warmup) : warmup_(warmup) { }
        ~QtUse() { warmup_.finish(); }
        QtUse(const QtUse &) = delete;
        QtUse &operator=(const QtUse &) = delete;

    private:
        FontWarmup &warmup_;
    };

    // Tells the thread that the application object is made: Qt's list of fonts can be made now.
    [[nodiscard]] QtUse qtStarted();
    // Waits until the fonts are loaded. Call it before anything uses fonts: fontconfig is safe on
    // two threads, but a second load of its configuration meanwhile would do the whole work
    // again.
    void finish();

private:
    std::promise<bool> qtStarted_;
    bool told_ = false;
    std::thread thread_;
};
