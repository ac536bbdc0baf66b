#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The revision store's dictionary: account uid -> wallet file name -> entry name
// ("LastDownloadCloudRev", "LastSyncCloudRev") -> revision.
using DropboxRevisionDictionary = QMap<QString, QMap<QString, QMap<QString, QString>>>;

// The dictionary as an XML property list of nested "dict"s with "string" values.
QByteArray writeRevisionPlist(const DropboxRevisionDictionary& dictionary);
// Reads such a list; entries of other shapes are passed over. Nullopt when the text is not an XML
// property list with a dictionary at its top.
std::optional<DropboxRevisionDictionary> readRevisionPlist(const QByteArray& bytes);
