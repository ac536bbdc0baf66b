#pragma once
// Settings, data (backups, bookmarks, sync data) and caches in folders of the benchmark's own
// while it lives: a benchmark leaves the user's folders, and the runs after it, as it found them.
// They lie under the current folder (tools/bench runs each program in its disk-backed benchmark
// folder), as a user's lie on a disk: a tmpfs would make their writes free.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class BenchPrivateFolders {
public:
    BenchPrivateFolders()
    {
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            QDir(m_private.path()).mkpath(QString::fromLatin1(variable));
            qputenv(variable, QFile::encodeName(m_private.path() + "/" + variable));
        }
    }

private:
    QTemporaryDir m_private{QDir::current().filePath("bench-private-XXXXXX")};
};
