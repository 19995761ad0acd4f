#pragma once

#include <QString>

#include <functional>

class QMessageBox;

// What the user chose when quitting would lose what the notes file does not hold.
enum class UnsavedQuitChoice { TryAgain, KeepOpen, Quit };

// Asks, without waiting, what to do about notes that could not be saved on the way out: `path`
// could not be written for `reason`, and `lost` says what quitting would lose. `chosen` is
// called once, with the choice; closing the box keeps Pemblet open. The box deletes itself
// once closed.
QMessageBox *askBeforeLosingNotes(const QString &path, const QString &reason, const QString &lost,
    const std::function<void(UnsavedQuitChoice)> &chosen);
