#pragma once

#include <QString>

#include <memory>

namespace orm {

class RestServer;

// Publishes a RestServer over HTTP, a thread per connection, within Limits
// that bound what a peer can hold before it has logged in (docs/PROTOCOL.md).
class HttpServer {
public:
    explicit HttpServer(RestServer& server);
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on every interface when `served`, else on 127.0.0.1 only. Port 0
    // takes a free port (see port()). A port that is taken fails the start.
    // Every connection has a thread of its own, its requests run there;
    // `threads` is not used any more (Limits::connections bounds them).
    bool start(quint16 port, bool served, int threads = 32, QString* error = nullptr);

    // What one peer may hold of the server before it has proved who it is.
    struct Limits {
        // A request's header must be complete this long after its connection
        // opened or after the previous answer on it went out.
        int headerSeconds = 5;
        // A connection that sends and takes nothing this long is closed.
        int idleSeconds = 30;
        int connectionsPerAddress = 16;
        int connections = 512;
        // Bodies of requests signed for a live session: no larger than the
        // largest answer, so that whatever is stored can be read back. The
        // rest (the login exchange, unsigned requests) may carry only a
        // small one.
        qint64 signedBodyBytes = qint64(96) << 20;
        qint64 unsignedBodyBytes = 64 * 1024;
        // A request answered before its body was read (refused, or too
        // large) keeps its connection this long, or until this much more of
        // the body arrived and was thrown away, whichever comes first, so
        // that a peer still sending reads the answer before the close.
        int lingerMilliseconds = 2000;
        qint64 lingerBytes = qint64(8) << 20;
    };
    // Takes effect at the next start.
    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }
    // Stops listening and joins the workers, so the port can be bound again at once.
    void stop();
    bool isRunning() const;
    quint16 port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    RestServer& server_;
    Limits limits_;
};

}  // namespace orm
