#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// When the file came into being: its birth time where the file system keeps one, else its last
// modification (so that no stored file counts as undated on a file system without birth times).
// Nothing when the file cannot be examined.
std::optional<QDateTime> NightjarFileCreationDate(const QString& path);

// How long a stored event, crash report or session that could not be sent is kept, counted from
// its creation date: 60 days.
inline constexpr qint64 kNightjarMaxStoredAgeSeconds = 5184000;
