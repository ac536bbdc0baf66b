#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the client reads of Dropbox's JSON answers. Every reader refuses text that is not a JSON
// record of the expected shape rather than guessing.

// File or folder metadata: ".tag" ("file", "folder", "deleted"), "name" and, for files, "rev".
struct DropboxMetadata {
    QString tag;
    QString name;
    QString rev;
    bool isFile() const { return tag == QStringLiteral("file"); }
};

struct DropboxListPage {
    QList<DropboxMetadata> entries;
    bool hasMore = false;
    QString cursor;
};

struct DropboxAccount {
    QString accountId;
    QString displayName;
    QString email;
};

// An error answer: "error_summary" and the chain of ".tag"s of the "error" union, outermost first
// (a union's inner value is the member named after its tag, or its "reason":
// ["path", "conflict", "file"] for an upload onto a file).
struct DropboxErrorAnswer {
    QString summary;
    QStringList tags;
};

// The answer of the token endpoint: the tokens, or the OAuth "error" and "error_description".
struct DropboxTokenAnswer {
    QString accessToken;
    QString refreshToken;
    int64_t expiresIn = 0;
    QString accountId;
    QString error;
    QString errorDescription;
    ~DropboxTokenAnswer();
};

// Metadata from a body or the "Dropbox-API-Result" header; needs ".tag" and "name".
std::optional<DropboxMetadata> readDropboxMetadata(const QByteArray& json);
// A files/list_folder(/continue) page; needs "entries", and "cursor" while "has_more".
std::optional<DropboxListPage> readDropboxListPage(const QByteArray& json);
// users/get_current_account; needs "account_id".
std::optional<DropboxAccount> readDropboxAccount(const QByteArray& json);
// A token answer: an "error" string, or an "access_token"; nullopt for anything else.
std::optional<DropboxTokenAnswer> readDropboxTokenAnswer(const QByteArray& json);
// Any error body; an unreadable one gives an empty summary and no tags.
DropboxErrorAnswer readDropboxError(const QByteArray& json);
