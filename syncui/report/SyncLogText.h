#pragma once
#include <QString>

namespace syncreport {

// The sync log section: its title and the log at the path turned from HTML into plain text, runs
// of three line breaks shown as a "-----" line; a line saying the log is missing or unreadable in
// their place. Nothing after the title for an empty path.
QString syncLogSection(const QString& logPath);

} // namespace syncreport
