#pragma once
// What the guarded server's connection thread (ConnectionLoop.cpp) and its
// other parts (Connections.cpp) share.
#include <sys/socket.h>

#include <string>

#include "tools/devserver/core/ServerCommon.h"

namespace devserver {

// A refused or answered connection is closed after reading, for at most this
// long, what the client still sends: closing with unread bytes would reset
// the connection and could destroy the answer on its way.
constexpr int kLingerMilliseconds = 500;

// A request taken whole from its connection, for a worker to answer.
struct GuardedServer::Connection {
    int sock;
    std::string taken;
};

// The address and port of a socket address, as text.
std::string addressText(const sockaddr_storage& address, int* port);

}  // namespace devserver
