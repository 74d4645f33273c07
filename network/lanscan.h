// The local network's host routines: this computer's addresses, ranges, the probe of a host.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// What the program knows of the local network apart from the database
// protocol and the message bus. IPv4 only, dotted-decimal text.

// The dotted form of the last IPv4 address the name resolves to; empty when
// it does not resolve.
QString ResolveHostAddress(const QString& hostName);

// Whether the dotted address answers one echo within the time-out. Never
// throws: a field that is not a number makes the address unreachable.
bool PingHost(const QString& address, int timeoutMs = 1000);

// This computer's IPv4 address on the local network, taken from the
// interfaces: the host name resolves to a loopback address on many systems.
// Empty when no interface that is up has a non-loopback IPv4 address: a
// loopback address is no address others could reach this computer at.
QString GetLocalIPAddress();

// One address of an interface, with what the choice looks at.
struct TInterfaceAddress {
    bool up = false;
    bool running = false;
    bool loopbackInterface = false;
    QHostAddress ip;
};
// The first IPv4 address, not a loopback one, of an interface that is up and
// running and not the loopback interface; empty when there is none.
QString PickLocalIPAddress(const QList<TInterfaceAddress>& addresses);

// True when the text is not an acceptable dotted IPv4 address: digits and
// three dots only, no empty field, each value at most 255, no leading zero
// in the first field and none in a later one unless its value is 0.
bool IsInvalidIPAddress(const QString& text);
