#pragma once

#include <functional>
#include <string_view>

// Receives one line of text for standard error, without its line break.
using MessageSink = std::function<void(std::string_view)>;

// Gives line to sink, or to standard error when there is none.
void emitLine(const MessageSink &sink, std::string_view line);
