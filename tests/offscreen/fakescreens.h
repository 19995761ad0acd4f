#pragma once

#include "platform/screens.h"

#include <functional>

// A screen list the test sets up: any number of screens, in the notes' coordinates, or none.
class FakeScreens final : public Screens {
public:
    explicit FakeScreens(
        std::vector<Rect> areas = {{0, 0, 1440, 900}}, QtRect primary = {0, 0, 1440, 900})
        : areas_(std::move(areas)), primary_(primary)
    { }

    std::vector<Rect> availableAreas() const override
    {
        ++askedCount;
        if (onAsked)
            onAsked();
        return areas_;
    }
    std::optional<Rect> primaryAvailableArea() const override
    {
        if (areas_.empty())
            return std::nullopt;
        return areas_.front();
    }
    QtRect primaryGeometry() const override { return primary_; }
    void setPrimaryGeometry(QtRect primary) { primary_ = primary; }

    mutable int askedCount = 0;
    // Runs whenever the areas are asked for: something else happening at that moment.
    std::function<void()> onAsked;

private:
    std::vector<Rect> areas_;
    QtRect primary_;
};
