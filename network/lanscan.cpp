// The local network's host routines: this computer's addresses, ranges, the probe of a host.
#include "network/lanscan.h"

#include "platform/os/ping.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QStringList>

QString ResolveHostAddress(const QString& hostName)
{
    if (hostName.trimmed().isEmpty())
        return {};
    // An address resolves to itself; asking the resolver would send its
    // reverse look-up to the name server.
    QHostAddress literal;
    // An IPv4 literal is returned in Qt's normalised dotted form without a lookup; an IPv6 literal
    // is not taken here and goes on to the resolver.
    if (literal.setAddress(hostName.trimmed()) && literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal.toString();
    // QHostInfo::fromName blocks the calling thread until the lookup ends, so a slow name server
    // stalls the caller.
    const QHostInfo info = QHostInfo::fromName(hostName);
    QString last;
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            last = a.toString();
    }
    return last;
}

bool PingHost(const QString& address, int timeoutMs)
{
    const QStringList fields = address.split(QLatin1Char('.'));
    QStringList used;
    for (int i = 0; i < fields.size() && i < 4; ++i) {
        bool ok = false;
        const uint value = fields.at(i).toUInt(&ok);
        if (!ok || value > 255)
            return false;
        used << QString::number(value);
    }
    // Fewer than four fields, as in "10.0.1", is refused without a ping.
    if (used.size() != 4)
        return false;
    return qvos::Ping(used.join(QLatin1Char('.')), timeoutMs);
}

QString PickLocalIPAddress(const QList<TInterfaceAddress>& addresses)
{
    // The first qualifying entry in list order wins, so the interface order decides between
    // several LAN addresses.
    for (const TInterfaceAddress& a : addresses) {
        if (a.up && a.running && !a.loopbackInterface && a.ip.protocol() == QAbstractSocket::IPv4Protocol
            && !a.ip.isLoopback())
            return a.ip.toString();
    }
    return {};
}

QString GetLocalIPAddress()
{
    QList<TInterfaceAddress> addresses;
    // Every address entry is paired with its interface's flags, so that the choice itself stays in
    // PickLocalIPAddress.
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        for (const QNetworkAddressEntry& entry : nif.addressEntries())
            addresses.append({bool(flags & QNetworkInterface::IsUp), bool(flags & QNetworkInterface::IsRunning),
                              bool(flags & QNetworkInterface::IsLoopBack), entry.ip()});
    }
    return PickLocalIPAddress(addresses);
}

bool IsInvalidIPAddress(const QString& text)
{
    // The first pass admits only ASCII digits and dots; the check against 127 rejects the
    // non-ASCII digits that isDigit accepts.
    int dots = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (++dots > 3)
                return true;
        } else if (!c.isDigit() || c.unicode() > 127) {
            return true;
        }
    }
    if (dots != 3)
        return true;
    const QStringList fields = text.split(QLatin1Char('.'));
    for (int i = 0; i < fields.size(); ++i) {
        const QString& f = fields.at(i);
        // Only the first three fields are limited to three characters; an over-long last field
        // fails the 255 check instead, or fails toLongLong on overflow.
        if (f.isEmpty() || (i < 3 && f.size() > 3))
            return true;
        bool ok = false;
        const qlonglong value = f.toLongLong(&ok);
        if (!ok || value > 255)
            return true;
        if (f.startsWith(QLatin1Char('0')) && (i == 0 || value != 0))
            return true;
    }
    return false;
}
