#pragma once

#include <functional>

class QObject;

// Turns SIGTERM, SIGINT and SIGHUP into a call of `quit` on the main thread, one for each signal,
// so a signal ends the program the way the Quit command does and the last save runs.
void quitOnTerminationSignals(QObject *owner, std::function<void()> quit);
