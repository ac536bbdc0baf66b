#pragma once
#include "base/testing/ScopedEnvironment.h"
#include "base/testing/ScratchFolder.h"

#include <QDir>
#include <QStringList>

// Points TMPDIR at a folder of this test alone while it lives, so that counting the page folders
// is not disturbed by tests running beside it.
class PrivateTempPath {
public:
    // The folders the web view's pages left there.
    QStringList pageFolders() const
    {
        return QDir(m_folder.qtPath()).entryList({QStringLiteral("TernView-*")}, QDir::Dirs);
    }

private:
    ScratchFolder m_folder;
    ScopedEnvironment m_variable{"TMPDIR", m_folder.path().string()};
};
