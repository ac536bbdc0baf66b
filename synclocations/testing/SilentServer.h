#pragma once
#include "StandInProcess.h"

#include <QString>

// A server on 127.0.0.1 that accepts every connection, reads what it is sent and never answers
// (silent_server.py, a process of its own): the real transport's idle time-out is what ends a
// request to it. It stops when the object goes.
class SilentServer {
public:
    SilentServer();

    int port() const { return m_process.port(); }
    // "http://127.0.0.1:<port>"
    QString base() const;

private:
    StandInProcess m_process;
};
