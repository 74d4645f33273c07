/*
 * Bridges the program's request entry to the ORM's transport: send copies the body and passes it
 * to sendGivingUp, which calls the entry, takes over the answer and header buffers it allocates,
 * and builds a response, splitting the header text into Content-Type and the other headers.
 */
#include "import/entrytransport.h"

#include <cstdlib>

namespace qvintake {

namespace {

// Owns one answer buffer of the entry until the end of the scope.
struct EntryBuffer {
    char* p = nullptr;
    // Frees the buffer the entry handed back even when parsing throws; take copies up to the first
    // NUL.
    ~EntryBuffer() { std::free(p); }
    QByteArray take() const { return p ? QByteArray(p) : QByteArray(); }
};

}  // namespace


orm::Response TEntryTransport::send(const QByteArray& method, const QByteArray& uri, const QByteArray& body)
{
    // The entry may rewrite the bytes it is given: it gets its own copy.
    QByteArray own(body.constData(), body.size());
    return sendGivingUp(method, uri, own);
}

orm::Response TEntryTransport::sendGivingUp(const QByteArray& method, const QByteArray& uri, QByteArray& body)
{
    if (!entry_)
        return orm::Response::error(501, QStringLiteral("no request entry"));
    EntryBuffer answer;
    EntryBuffer headers;
    QvRequestResult result{0, 0};
    try {
        // A null body reaches the entry as a null pointer, not as an empty text.
        result = entry_(uri.constData(), method.constData(), body.isNull() ? nullptr : body.data(), &answer.p,
                        &headers.p);
        orm::Response out;
        out.status = result.status;
        // Through quint32 the state's bits widen without sign extension.
        out.state = quint64(quint32(result.state));
        out.body = answer.take();
        out.contentType.clear();
        for (const QByteArray& line : headers.take().split('\n')) {
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon, or with nothing before it, are skipped; a later Content-Type
            // line replaces an earlier one.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                out.contentType = value;
            else
                out.headers.append({name, value});
        }
        return out;
    } catch (...) {
        return orm::Response::error(500, QStringLiteral("the request failed"));
    }
}

}  // namespace qvintake
