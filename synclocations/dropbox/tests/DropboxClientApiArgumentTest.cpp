/*
 * Pins the exact JSON text of Dropbox request arguments. An empty revision selects the "add" mode,
 * any other the "update" mode with that revision.
 */
#include "synclocations/dropbox/DropboxApiArgument.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(DropboxClientApiArgument, UploadModesFollowTheRevision)
{
    const QDateTime modified(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    EXPECT_EQ(dropboxUploadArgument("/Home.cwlt", "", modified),
              R"({"path":"\/Home.cwlt","mode":{".tag":"add"},"autorename":false,)"
              R"("client_modified":"2026-03-04T05:06:07Z","mute":true,"strict_conflict":false})");
    EXPECT_EQ(dropboxUploadArgument("/Home.cwlt", "a1c10ce0dd78", modified),
              R"({"path":"\/Home.cwlt","mode":{".tag":"update","update":"a1c10ce0dd78"},"autorename":false,)"
              R"("client_modified":"2026-03-04T05:06:07Z","mute":true,"strict_conflict":false})");
}

TEST(DropboxClientApiArgument, TheTimestampIsInUtc)
{
    // The offset is 3600 seconds, so 00:30 on New Year's Day becomes 23:30 of the previous year.
    const QDateTime berlin(QDate(2026, 1, 1), QTime(0, 30, 0), QTimeZone(3600));
    EXPECT_EQ(dropboxTimestamp(berlin), "2025-12-31T23:30:00Z");
}

TEST(DropboxClientApiArgument, HeadersCarryOnlyAscii)
{
    // "Café" and an emoji beyond the basic plane, and the quote JSON already escapes.
    EXPECT_EQ(dropboxPathArgument(QString::fromUtf8("/Caf\xc3\xa9 \xf0\x9f\x94\x91\".cwlt")),
              R"({"path":"\/Caf\u00e9 \ud83d\udd11\".cwlt"})");
}

} // namespace
