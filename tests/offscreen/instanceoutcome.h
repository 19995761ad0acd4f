#pragma once

#include "instance/instanceclaim.h"

// The word tst_singleinstance and its client print and compare for a claim's outcome.
inline const char *outcomeName(InstanceClaim::Outcome outcome)
{
    switch (outcome) {
    case InstanceClaim::Outcome::Primary:
        return "primary";
    case InstanceClaim::Outcome::HandedOver:
        return "handed-over";
    case InstanceClaim::Outcome::Unguarded:
        return "unguarded";
    case InstanceClaim::Outcome::Failed:
        return "failed";
    }
    return "?";
}
