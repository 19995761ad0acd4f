#pragma once

#include "platform/windowraiser.h"

#include <QWidget>

#include <memory>
#include <vector>

// A raiser that notes what it is asked to raise, and how opaque each window was at that moment.
class FakeRaiser final : public WindowRaiser {
public:
    struct Call {
        QList<QWidget *> windows;
        std::vector<double> opacities;
    };

    QList<QWidget *> inView(const QList<QWidget *> &windows) override
    {
        QList<QWidget *> seen;
        for (QWidget *window : windows) {
            if (!elsewhere->contains(window))
                seen.append(window);
        }
        return seen;
    }

    void raise(const QList<QWidget *> &windows) override
    {
        Call call{windows, {}};
        for (QWidget *window : windows)
            call.opacities.push_back(window->windowOpacity());
        calls->push_back(call);
    }

    void settle(const QList<QWidget *> &windows) override { settled->push_back(windows); }

    // Shared with the test, which keeps it after the controller took the raiser.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    // The windows the test puts out of view, on another workspace, say.
    std::shared_ptr<QList<QWidget *>> elsewhere = std::make_shared<QList<QWidget *>>();
    std::shared_ptr<std::vector<QList<QWidget *>>> settled
        = std::make_shared<std::vector<QList<QWidget *>>>();
};
