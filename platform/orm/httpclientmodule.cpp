// The HTTP client in a module of its own (libqvhttpclient.so beside the
// program): the HTTP library brings TLS and compression libraries that set
// themselves up as they load, and only a client of another computer's
// database needs them. Nothing of the program's own code is needed here.

#include "platform/orm/httpclientmodule.h"

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Client {
    Client(const char* host, unsigned short port) : http(host, port) {}
    httplib::Client http;
    // The last answer, kept until the next request.
    std::optional<httplib::Result> result;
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
    const std::string data(body, bodyLength);
    httplib::Headers headers;
    if (accept)
        headers.emplace("Accept", accept);
    c->result.reset();
    if (verb == "GET") {
        c->result.emplace(c->http.Get(path, headers));
    } else if (verb == "POST") {
        c->result.emplace(c->http.Post(path, headers, data, "application/json"));
    } else if (verb == "PUT") {
        c->result.emplace(c->http.Put(path, headers, data, "application/octet-stream"));
    } else if (verb == "DELETE") {
        c->result.emplace(c->http.Delete(path, headers));
    } else {
        headers.emplace("X-Quorvel-Method", verb);
        c->result.emplace(c->http.Post(path, headers, data, "application/json"));
    }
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
    c->answer.body = result->body.data();
    c->answer.bodyLength = result->body.size();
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
