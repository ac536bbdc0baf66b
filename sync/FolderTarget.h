#pragma once
#include "sync/Target.h"

#include <QStringList>

class ErrorObject;

// A local folder or a server folder ("ftp://...") as a target.
class FolderTarget : public Target {
public:
    FolderTarget();
    FolderTarget(const QString& location, const QString& name);

    QString className() const override { return QStringLiteral("FolderTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationFolder; }
    void updateEditableValuesFrom(const Target& edited) override { setLocation(edited.location()); }

    // Lists the wallet files (names whose extension is "wlt" in any letter case) of the folder, in
    // listing order. False, leaving no list, when the folder cannot be read.
    bool refreshFileList(ErrorObject* error = nullptr);
    // The list, made first when there is none.
    const QStringList& fileList();

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<FolderTarget>(); }
    void allocSyncLocation() override;

private:
    QStringList m_fileList;
    bool m_hasFileList = false;
};
