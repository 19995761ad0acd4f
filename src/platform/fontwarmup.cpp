#include "platform/fontwarmup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <utility>

FontWarmup::FontWarmup()
{
    try {
        thread_ = std::thread([started = qtStarted_.get_future()]() mutable {
            FcInit();
            // Qt's list is shared by all threads, under a lock of its own: the first note waits
            // for it there if it comes first.
            if (started.get())
                static_cast<void>(QFontDatabase::families());
        });
    } catch (const std::system_error &) {
        // No thread to spare: the fonts are loaded where the first one is needed.
    }
}

FontWarmup::~FontWarmup()
{
    finish();
}

FontWarmup::QtUse FontWarmup::qtStarted()
{
    if (!std::exchange(told_, true))
        qtStarted_.set_value(true);
    return QtUse(*this);
}

void FontWarmup::finish()
{
    if (!std::exchange(told_, true))
        qtStarted_.set_value(false);
    if (thread_.joinable())
        thread_.join();
}
