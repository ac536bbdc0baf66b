#pragma once
#include "synclocations/dropbox/DropboxCredentials.h"

// The Dropbox accounts' credentials in the Secret Service: one item per account id under the
// service "com.zoverivir.Kestrin.Dropbox". The program's Dropbox access holds it.
class DropboxKeychainStore : public DropboxCredentialStore {
public:
    static inline const QString service = QStringLiteral("com.zoverivir.Kestrin.Dropbox");

    std::optional<DropboxCredentials> load(const QString& accountId) override;
    bool save(const DropboxCredentials& credentials) override;
    void remove(const QString& accountId) override;
};
