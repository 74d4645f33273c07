#pragma once

#include "platform/orm/inprocessentry.h"
#include "platform/orm/restclient.h"

namespace qvintake {

// The library's way to the program's server: each request goes through the
// entry point the program passed in. Without an entry every request answers
// 501 and nothing is called. The answers the entry allocates are copied at
// once and released with free(), whatever happens to the copy. Requests and
// answers travel as zero-terminated texts, so a body ends at its first NUL
// byte (the import sends no blobs).
class TEntryTransport : public orm::Transport {
public:
    explicit TEntryTransport(QvRequestEntry entry) : entry_(entry) {}
    orm::Response send(const QByteArray& method, const QByteArray& uri, const QByteArray& body) override;
    orm::Response sendGivingUp(const QByteArray& method, const QByteArray& uri, QByteArray& body) override;

private:
    QvRequestEntry entry_;
};

}  // namespace qvintake
