#pragma once
#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

// Points TMPDIR at a folder of this test alone while it lives, so that counting the page folders
// is not disturbed by tests running beside it.
class PrivateTempPath {
public:
    PrivateTempPath() : m_previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_folder.path())); }
    ~PrivateTempPath() { qputenv("TMPDIR", m_previous); }
    PrivateTempPath(const PrivateTempPath&) = delete;
    PrivateTempPath& operator=(const PrivateTempPath&) = delete;

    // The folders the web view's pages left there.
    QStringList pageFolders() const
    {
        return QDir(m_folder.path()).entryList({QStringLiteral("TernView-*")}, QDir::Dirs);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};
