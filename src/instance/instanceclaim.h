#pragma once

#include "instance/instancelock.h"
#include "instance/instancesocket.h"
#include "instance/socketplaces.h"

#include <QString>

#include <chrono>
#include <memory>
#include <string>

// What a later start asks of the instance that already runs for its notes directory.
enum class InstanceRequest { Reopen, Restore };

// What came of claiming a notes directory.
struct InstanceClaim final {
    enum class Outcome {
        Primary, // this process owns the directory; keep lock held for the whole run
        HandedOver, // the running instance took the request; exit 0
        Unguarded, // the directory cannot be locked at all; run anyway
        Failed, // another instance holds the lock and does not answer; exit 1
    };
    Outcome outcome = Outcome::Failed;
    // For Primary: the held lock, and where InstanceServer listens (empty when no place is safe).
    std::unique_ptr<InstanceLock> lock;
    QString socketPath;
    // One line for standard error; empty when there is nothing to say.
    std::string message;
};

// How long a later start waits: to reach a listener (the lock is tried again meanwhile, as its
// holder may quit), then for the answer, which a holder still launching gives only once its
// saved notes are open, and for the lock of a holder that is quitting.
struct ClaimPatience final {
    std::chrono::milliseconds reach = std::chrono::seconds(5);
    std::chrono::milliseconds answer = instanceAnswerPatience;
    // For a holder that says it is quitting, from then on.
    std::chrono::milliseconds quitting = quitPatience + std::chrono::seconds(3);
};

// Runs before the application object exists, without an event loop: takes the lock of the existing
// notes directory (InstanceLock, in the places instanceLockPaths gives) or, when a live process
// holds it, hands request over to that process through its socket.
[[nodiscard]] InstanceClaim claimInstance(const QString &notesDirectory, InstanceRequest request,
    const SocketPlaces &places = socketPlacesFromEnvironment(), ClaimPatience patience = {});
