#pragma once
#include "syncui/report/SyncReportResult.h"

#include <QString>

#include <memory>

class SyncSetup;

// What a section of the report's cloud wallets tells the report while its accounts are asked.
class CloudReportJoin {
public:
    // An answer is awaited; it has come. The report is finished when the last awaited one has.
    virtual void enter() = 0;
    virtual void leave() = 0;
    // An account could not be read: the report's error is the last such text.
    virtual void failed(const QString& text) = 0;

protected:
    ~CloudReportJoin() = default;
};

// One kind's part of the report's "Cloud Wallets:": it asks the accounts the set-up holds of its
// kind and, once every answer has come, gives its text. Owned by the report, which the join keeps
// alive while an answer is awaited.
class CloudReportSection {
public:
    virtual ~CloudReportSection() = default;

    // Starts the questions, adding at once to the report what is said before any answer (that
    // there is nothing to list); false when the set-up has no account of the section to list.
    virtual bool start(SyncSetup& setup, const std::shared_ptr<CloudReportJoin>& join, QString& report) = 0;
    // The section's text, once every answer has come; empty with nothing to list.
    virtual QString text() const = 0;
    // Whether an account could not be read; when so, marks the result's flag of the section's kind.
    virtual bool markFailure(GenerateReportResult& result) const = 0;

protected:
    // An account could not be read: the section failed, and the report's error is the text.
    void fail(CloudReportJoin& join, const QString& text)
    {
        m_failed = true;
        join.failed(text);
    }
    bool hasFailed() const { return m_failed; }

private:
    bool m_failed = false;
};
