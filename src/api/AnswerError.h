#pragma once

#include "model/ServiceError.h"

#include <optional>

struct HttpResponse;

// The error a transport failure is published as: the network layer's own code and text.
ServiceError transportError(const HttpResponse &response);

// What an answer fails as before its body is read: a transport failure, no answer at all, or a status
// outside 2xx, named by the service's own message ({"error":{"message":...}}) or else by its status.
// None for a 2xx answer.
std::optional<ServiceError> answerFailure(const HttpResponse &response);
