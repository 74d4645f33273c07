#pragma once

#include <QString>

// What the database session asks of the message bus when a database opens or
// closes. The bus object of the local network implements it; until then the
// do-nothing bus stands in. A start or a connection that fails answers false
// (or throws); the session logs it and the open goes on.
class TSessionMessageBus {
public:
    virtual ~TSessionMessageBus();

    virtual bool Active() const = 0;
    virtual void SetNickName(const QString& nick) = 0;
    virtual void SetAddress(const QString& address) = 0;
    virtual bool StartServer(int port) = 0;
    virtual void StopServer() = 0;
    virtual bool ConnectClient(const QString& host, int port) = 0;
    virtual void DisconnectClient() = 0;
};

class TNullMessageBus : public TSessionMessageBus {
public:
    bool Active() const override { return false; }
    void SetNickName(const QString&) override {}
    void SetAddress(const QString&) override {}
    bool StartServer(int) override { return true; }
    void StopServer() override {}
    bool ConnectClient(const QString&, int) override { return true; }
    void DisconnectClient() override {}
};
