#pragma once
#include "rest/testing/FakeDropboxServer.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/app/DropboxTarget.h"

#include <QString>

#include <memory>

// One Dropbox account on a fake Dropbox, its credentials in the access's store (a signed-in "SLT"
// account), the process's Dropbox set-up pointed at the fake (or at a proxy in front of it) while
// the object lives.
class FakeDropboxAccount {
public:
    static inline const QString accountId = QStringLiteral("dbid:AAH4f99T0taONIb-OurWxbNQ6ywGRopQngc");

    FakeDropboxAccount();
    ~FakeDropboxAccount();
    FakeDropboxAccount(const FakeDropboxAccount&) = delete;
    FakeDropboxAccount& operator=(const FakeDropboxAccount&) = delete;

    // Requests go to this base from now on.
    void sendThrough(const std::string& base);
    // A target of the account as the set-up keeps it.
    std::shared_ptr<DropboxTarget> target(const QString& name) const;
    // What the report is handed to reach the account.
    std::shared_ptr<const DropboxAccountAccess> access() const { return m_access; }

    resttesting::FakeDropboxServer server;

private:
    std::shared_ptr<MemoryDropboxCredentialStore> m_store = std::make_shared<MemoryDropboxCredentialStore>();
    std::shared_ptr<const DropboxAccountAccess> m_access =
        std::make_shared<const DropboxAccountAccess>(DropboxAccountAccess{m_store, nullptr});
};
