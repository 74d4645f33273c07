#include "platform/orm/inprocessentry.h"

#include "platform/orm/restserver.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<orm::RestServer*> target{nullptr};

char* copyOut(const QByteArray& text)
{
    if (text.isEmpty())
        return nullptr;
    char* p = static_cast<char*>(std::malloc(size_t(text.size()) + 1));
    if (p) {
        std::memcpy(p, text.constData(), size_t(text.size()));
        p[text.size()] = '\0';
    }
    return p;
}

}  // namespace

namespace orm {
void setInProcessTarget(RestServer* server) { target.store(server); }
}  // namespace orm

extern "C" QvRequestResult QvInProcessRequest(const char* url, const char* method, char* body,
                                              char** response, char** headers)
{
    if (response)
        *response = nullptr;
    if (headers)
        *headers = nullptr;
    try {
        orm::RestServer* server = target.load();
        if (!server || !url || !method)
            return {501, 0};
        // The body is read where the caller holds it, not copied: it lives
        // until this call returns and the server keeps nothing of a request
        // once it has answered it, while a batch of a long text would
        // otherwise be held twice for the length of the write.
        const QByteArray bodyText =
            body ? QByteArray::fromRawData(body, qsizetype(std::strlen(body))) : QByteArray();
        orm::Request request{QByteArray(method), QByteArray(url), bodyText, orm::Origin::InProcess};
        request.writableBody = body;
        const orm::Response r = server->handle(request);
        if (response)
            *response = copyOut(r.body);
        if (headers) {
            QByteArray h = "Content-Type: " + r.contentType;
            for (const auto& [name, value] : r.headers)
                h += "\r\n" + name + ": " + value;
            *headers = copyOut(h);
        }
        return {r.status, int32_t(r.state & 0x7fffffff)};
    } catch (...) {
        return {500, 0};
    }
}
