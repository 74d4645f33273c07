#pragma once

#include <QString>

#include <memory>

namespace orm {

class RestServer;

// Publishes a RestServer over HTTP with a pool of worker threads.
class HttpServer {
public:
    explicit HttpServer(RestServer& server);
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on every interface when `served`, else on 127.0.0.1 only. Port 0
    // takes a free port (see port()). A port that is taken fails the start.
    bool start(quint16 port, bool served, int threads = 32, QString* error = nullptr);
    // Stops listening and joins the workers, so the port can be bound again at once.
    void stop();
    bool isRunning() const;
    quint16 port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    RestServer& server_;
};

}  // namespace orm
