#include "platform/orm/httpserver.h"

#include "platform/orm/restserver.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace orm {

struct HttpServer::Impl {
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> finished{false};
    quint16 port = 0;
};

HttpServer::HttpServer(RestServer& server) : server_(server) {}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(quint16 port, bool served, int threads, QString* error)
{
    stop();
    d_ = std::make_unique<Impl>();
    d_->http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(std::max(1, threads))); };
    d_->http.set_keep_alive_max_count(1000);
    // A stop waits for workers idling on kept-alive connections; keep that short.
    d_->http.set_keep_alive_timeout(1);
    // Headers and body leave in separate writes; without this every answer
    // waits for the peer's delayed acknowledgement.
    d_->http.set_tcp_nodelay(true);
    d_->http.set_payload_max_length(size_t(512) * 1024 * 1024);
    // The library's default lets a second server share a taken port
    // (SO_REUSEPORT); a taken port must fail the start instead.
    d_->http.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = QByteArray::fromStdString(req.method);
        // HTTP knows no transaction verbs; the client sends them as POST.
        const std::string verb = req.get_header_value("X-Quorvel-Method");
        if (r.method == "POST" && !verb.empty()) {
            r.method = QByteArray::fromStdString(verb);
            if (r.method != "BEGIN" && r.method != "END" && r.method != "ABORT" && r.method != "STATE") {
                res.status = 400;
                return;
            }
        }
        r.uri = QByteArray::fromStdString(req.target);
        r.peer = QByteArray::fromStdString(req.remote_addr);
        r.body = QByteArray::fromStdString(req.body);
        r.origin = Origin::Http;
        Response out;
        try {
            out = server_.handle(r);
        } catch (...) {
            out = Response::error(500, QStringLiteral("the server failed"));
        }
        res.status = out.status;
        for (const auto& [name, value] : out.headers)
            res.set_header(name.toStdString(), value.toStdString());
        res.set_content(out.body.toStdString(), out.contentType.toStdString());
    };
    d_->http.Get(".*", handler);
    d_->http.Post(".*", handler);
    d_->http.Put(".*", handler);
    d_->http.Delete(".*", handler);

    const std::string host = served ? "0.0.0.0" : "127.0.0.1";
    bool bound = false;
    if (port == 0) {
        const int p = d_->http.bind_to_any_port(host);
        bound = p > 0;
        d_->port = quint16(std::max(0, p));
    } else {
        bound = d_->http.bind_to_port(host, port);
        d_->port = port;
    }
    if (!bound) {
        if (error)
            *error = QStringLiteral("Cannot listen on port %1: it is taken or not allowed.").arg(port);
        d_.reset();
        return false;
    }
    d_->thread = std::thread([impl = d_.get()] {
        impl->http.listen_after_bind();
        impl->finished = true;
    });
    // A stop before the listening loop has started would be lost and leave
    // the thread in accept() for good: wait until the loop runs.
    while (!d_->http.is_running() && !d_->finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void HttpServer::stop()
{
    if (!d_)
        return;
    d_->http.stop();
    if (d_->thread.joinable())
        d_->thread.join();
    d_.reset();
}

bool HttpServer::isRunning() const { return d_ && d_->http.is_running(); }

quint16 HttpServer::port() const { return d_ ? d_->port : 0; }

}  // namespace orm
