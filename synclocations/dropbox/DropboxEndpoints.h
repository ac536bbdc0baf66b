#pragma once
#include <QString>

// Where the Dropbox client's requests go: Dropbox's own hosts, or one local fake in tests. Never a
// user setting.
struct DropboxEndpoints {
    QString api = QStringLiteral("https://api.dropboxapi.com");         // RPC requests and tokens
    QString content = QStringLiteral("https://content.dropboxapi.com"); // downloads and uploads
    QString web = QStringLiteral("https://www.dropbox.com");            // the consent page

    // All three on one base, as a local fake serves them.
    static DropboxEndpoints allAt(const QString& base) { return {base, base, base}; }
};
