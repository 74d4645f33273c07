// The HTTP client in a module of its own (libqvhttpclient.so beside the
// program): the HTTP library brings TLS and compression libraries that set
// themselves up as they load, and only a client of another computer's
// database needs them. Nothing of the program's own code is needed here.

#include "platform/orm/httpclientmodule.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Client {
    Client(const char* host, unsigned short port) : http(host, port) {}
    httplib::Client http;
    // The last answer, kept until the next request: its body apart, taken
    // into room made once for its length (the library's own body grows as
    // the pieces come, a copy of a list's megabytes at every doubling).
    std::optional<httplib::Result> result;
    std::string body;
    std::string error;
    std::vector<const char*> names;
    std::vector<const char*> values;
    QvHttpAnswer answer{};
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* qvHttpOpen(const char* host, unsigned short port,
                                                         int connectTimeoutMs, int readTimeoutMs)
{
    auto* c = new Client(host, port);
    // The URI is signed as it is sent: the library must not encode it again.
    c->http.set_url_encode(false);
    c->http.set_keep_alive(true);
    c->http.set_tcp_nodelay(true);
    c->http.set_connection_timeout(std::chrono::milliseconds(connectTimeoutMs));
    c->http.set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
    c->http.set_write_timeout(std::chrono::milliseconds(readTimeoutMs));
    return c;
}

__attribute__((visibility("default"))) const QvHttpAnswer* qvHttpSend(void* client, const char* method,
                                                                       const char* path, const char* body,
                                                                       std::size_t bodyLength, const char* accept)
{
    auto* c = static_cast<Client*>(client);
    const std::string verb(method);
    std::string data(body, bodyLength);
    httplib::Request req;
    req.path = path;
    if (accept)
        req.headers.emplace("Accept", accept);
    if (verb == "GET" || verb == "DELETE") {
        req.method = verb;
    } else {
        req.method = verb == "PUT" ? "PUT" : "POST";
        if (verb != "PUT" && verb != "POST")
            req.headers.emplace("X-Quorvel-Method", verb);
        req.headers.emplace("Content-Type", verb == "PUT" ? "application/octet-stream" : "application/json");
        req.body = std::move(data);
    }
    // A large body is not kept for the requests after it.
    if (c->body.capacity() > (std::size_t(1) << 20))
        std::string().swap(c->body);
    c->body.clear();
    req.content_receiver = [c](const char* bytes, std::size_t n, std::uint64_t, std::uint64_t total) {
        if (c->body.empty() && total > n)
            c->body.reserve(total);
        c->body.append(bytes, n);
        return true;
    };
    c->result.reset();
    c->result.emplace(c->http.send(req));
    c->answer = QvHttpAnswer{};
    c->names.clear();
    c->values.clear();
    const httplib::Result& result = *c->result;
    if (!result) {
        c->error = httplib::to_string(result.error());
        c->answer.error = c->error.c_str();
        return &c->answer;
    }
    c->answer.answered = true;
    c->answer.status = result->status;
    c->answer.body = c->body.data();
    c->answer.bodyLength = c->body.size();
    for (const auto& [name, value] : result->headers) {
        c->names.push_back(name.c_str());
        c->values.push_back(value.c_str());
    }
    c->answer.headerCount = c->names.size();
    c->answer.headerNames = c->names.data();
    c->answer.headerValues = c->values.data();
    return &c->answer;
}

__attribute__((visibility("default"))) void qvHttpClose(void* client) { delete static_cast<Client*>(client); }

}  // extern "C"
