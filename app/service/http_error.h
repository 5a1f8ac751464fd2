#pragma once

#include "records/errors.h"

// A failed exchange with the online service: no connection, a time-out, an error status
// or a reply that cannot be read. The message is the sentence shown to the user.
class HttpError : public BreltError {
public:
    using BreltError::BreltError;
};

// The service could not be reached: no connection, or no answer in time. Screens that tell
// "offline" apart from a refusal of the service catch this one.
class ServiceUnreachableError : public HttpError {
public:
    using HttpError::HttpError;
};
