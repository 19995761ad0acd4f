/*
 * Delivers a diagnostic line to a callable, else prints it and flushes at once.
 */
#include "storage/messagesink.h"

#include <cstdio>

void emitLine(const MessageSink &sink, std::string_view line)
{
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}
