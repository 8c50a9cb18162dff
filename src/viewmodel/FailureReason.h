#pragma once

#include <QString>

struct HttpResponse;

// Why one request of a batch failed, as a person reads it: the service's own message when its answer
// carries one, else the status it answered with, or the network layer's text when no answer came.
// Never empty.
QString failureReason(const HttpResponse &response);
