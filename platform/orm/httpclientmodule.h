#pragma once

// The C interface of the HTTP client module, libqvhttpclient.so beside the
// program, which HttpTransport loads when the first one is made.

#include <cstddef>

extern "C" {

// One request's answer; it and everything it points to stay valid until the
// next request on the same client.
struct QvHttpAnswer {
    bool answered;      // false: the request got no answer, `error` says why
    const char* error;
    int status;
    const char* body;
    std::size_t bodyLength;
    // Every header, in the order the library keeps them.
    std::size_t headerCount;
    const char* const* headerNames;
    const char* const* headerValues;
};

// A client of one host and port, keeping its connection alive between requests.
using QvHttpOpen = void* (*)(const char* host, unsigned short port, int connectTimeoutMs, int readTimeoutMs);
// Sends one request (a method other than GET, POST, PUT and DELETE travels as
// a POST naming it); the path is sent as it is, not encoded again. `accept`,
// when not null, is sent as the Accept header.
using QvHttpSend = const QvHttpAnswer* (*)(void* client, const char* method, const char* path, const char* body,
                                           std::size_t bodyLength, const char* accept);
using QvHttpClose = void (*)(void* client);

}  // extern "C"
