#pragma once
#include <QString>

// What a finished report hands back: the text in every case and, when a cloud account could not
// be read, the last failure's text and which kinds of query failed.
struct GenerateReportResult {
    enum class Outcome { Success, Failure };

    Outcome outcome = Outcome::Success;
    QString report;
    QString errorMessage;
    bool dropboxFailed = false;
    bool iCloudFailed = false;

    bool succeeded() const { return outcome == Outcome::Success; }
};
