#include "SilentServer.h"

SilentServer::SilentServer() : m_process(QStringLiteral(KESTRIN_SILENT_SERVER), {}, QStringLiteral("the silent server"))
{}

QString SilentServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
