#pragma once
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"

#include <QString>

#include <string>

// A cloud-drive folder of the test's own ("<scratch>/iCloud Drive"), named by the preference while
// the object lives, with the paths of Kestrin's container in it.
class iCloudTestDrive {
public:
    // Makes the folder unless told not to.
    explicit iCloudTestDrive(bool makeFolder = true);
    ~iCloudTestDrive();
    iCloudTestDrive(const iCloudTestDrive&) = delete;
    iCloudTestDrive& operator=(const iCloudTestDrive&) = delete;

    QString folder() const { return m_scratch.filePath(QStringLiteral("iCloud Drive")); }
    QString container() const { return folder() + QStringLiteral("/Kestrin"); }
    QString documents() const { return container() + QStringLiteral("/Documents"); }
    std::wstring documentsFile(const QString& name) const { return (documents() + u'/' + name).toStdWString(); }
    // The folder for conflict versions of the file, made.
    QString conflictsOf(const QString& fileName) const;
    // Writes a file (folders made first).
    static void writeFile(const QString& path, const QByteArray& bytes);
    // The bytes of a file; empty when it cannot be read.
    static QByteArray readFile(const QString& path);
    const ScratchFolder& scratch() const { return m_scratch; }

private:
    // Settings and sync folders of the test's own, as many tests run in one process or at once:
    // the preference and the last-sync copies of one are never seen by another.
    PrivateHome m_home;
    ScratchFolder m_scratch;
};

// A folder that refuses new files while the object lives (immutable for root, whom file modes do
// not stop; read-only otherwise). isRefusing() is false where neither works.
class RefusingFolder {
public:
    explicit RefusingFolder(const QString& path);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;
    bool isRefusing() const { return m_refusing; }

private:
    std::string m_path;
    bool m_immutable = false;
    bool m_refusing = false;
};
