#pragma once
#include "sync/locations/FtpPasswords.h"
#include "sync/locations/Target.h"

#include <QStringList>

class ErrorObject;

// A local folder or a server folder ("ftp://...") as a target. The password typed in an "ftp:"
// address is kept by the passwords the target is given (the keyring's, in the program), never in
// the stored set-up: the set-up stores the address without it, and the run's view finds it again.
// Where it cannot be kept it is dropped (the sync log-in then lacks it), except a password that an
// older version stored inside the address: that stays as it was until it can be moved. A target
// given no passwords keeps none.
class FolderTarget : public Target {
public:
    explicit FolderTarget(Sync::FtpPasswords passwords = {});
    FolderTarget(const QString& location, const QString& name, Sync::FtpPasswords passwords = {});

    QString className() const override { return QStringLiteral("FolderTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationFolder; }
    void updateEditableValuesFrom(const Target& edited) override { setLocation(edited.location()); }

    // Lists the wallet files (names whose extension is "wlt" in any letter case) of the folder, in
    // listing order. False, leaving no list, when the folder cannot be read.
    bool refreshFileList(ErrorObject* error = nullptr);
    // The list, made first when there is none.
    const QStringList& fileList();

    // An address read with its password inside (an older version's) is to be stored again without.
    bool needsStoringAgain() const override { return m_passwordInStoredAddress; }
    // Forgets the kept password of an "ftp:" folder.
    void unlinkStoredAccount() override;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<FolderTarget>(m_passwords); }
    void allocSyncLocation() override;
    // The location without the password of an "ftp:" address, which goes to the kept passwords.
    QString storedLocation() const override;
    void decodeValues(QDataStream& in) override;

private:
    Sync::FtpPasswords m_passwords;
    mutable bool m_passwordInStoredAddress = false;
    QStringList m_fileList;
    bool m_hasFileList = false;
};
