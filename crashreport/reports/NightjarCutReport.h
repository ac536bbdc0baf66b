#pragma once

#include <QByteArray>

#include <optional>

// A crash report the writer could not finish (a file-size limit, a full disk) ends inside some
// element. What was written up to the last complete member or element is kept and every container
// still open is closed, so that the crash it names is not lost; nullopt when not even the
// outermost object was begun.
std::optional<QByteArray> NightjarCompleteCutReport(const QByteArray& data);
