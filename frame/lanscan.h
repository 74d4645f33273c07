#pragma once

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
QString GetLocalIPAddress();

// True when the text is not an acceptable dotted IPv4 address: digits and
// three dots only, no empty field, each value at most 255, no leading zero
// in the first field and none in a later one unless its value is 0.
bool IsInvalidIPAddress(const QString& text);
