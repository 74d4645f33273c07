#pragma once

// The entry through which the import library, loaded into this process,
// reaches the open database's server object. The library receives a pointer
// to QvRequestEntry and calls it for every request.

#include <cstdint>

extern "C" {

struct QvRequestResult {
    int32_t status;  // the HTTP status of the answer
    int32_t state;   // the server's change counter after the request
};

// url: UTF-8, a path under the root with its query; method: a verb or BEGIN,
// END, ABORT; body: UTF-8, zero-terminated, or null. The caller gives the
// body's bytes up: the entry may rewrite them in place while it handles the
// request (never past the zero), so a batch of a long text is not held
// again beside them. Each answer the caller asks for is a zero-terminated
// copy allocated with malloc, or null when the text is empty; the caller
// releases it with free(). Never throws.
typedef QvRequestResult (*QvRequestEntry)(const char* url, const char* method, char* body, char** response,
                                          char** headers);

QvRequestResult QvInProcessRequest(const char* url, const char* method, char* body, char** response,
                                   char** headers);
}

namespace orm {
class RestServer;
// The server object that QvInProcessRequest hands requests to; null answers 501.
void setInProcessTarget(RestServer* server);
}  // namespace orm
