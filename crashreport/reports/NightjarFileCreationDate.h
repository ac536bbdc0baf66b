#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// When the file came into being: its birth time where the file system keeps one, else its last
// modification (so that no stored file counts as undated on a file system without birth times).
// Nothing when the file cannot be examined.
std::optional<QDateTime> NightjarFileCreationDate(const QString& path);
