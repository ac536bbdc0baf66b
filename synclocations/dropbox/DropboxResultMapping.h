#pragma once
#include "base/qt/ErrorObject.h"
#include "synclocations/dropbox/DropboxAnswers.h"

#include <cstdint>
#include <optional>

// A request's result code with its error object (none on success and on a cancelled sign-in).
struct DropboxOutcome {
    uint32_t result = 0;
    std::optional<ErrorObject> error;
};

// How a request failed: no answer at all, a transport failure (with the transport's error), or an
// HTTP status with the error body read.
struct DropboxRequestFailure {
    std::optional<ErrorObject> transportError;
    int status = 0;
    DropboxErrorAnswer answer;
};

// The end of a sign-in: the user refused or gave up, or an OAuth error whose index stands for the
// kind of error (0 refused app or grant, 1-5 request/response type/scope/server/unavailable,
// 6 state mismatch, 7 anything else).
struct DropboxOAuthFailure {
    bool cancelled = false;
    int errorIndex = 0;
    QString description;
};

// The index of an OAuth "error" code of a redirect or token answer.
int dropboxOAuthErrorIndex(const QString& error);

DropboxOutcome resultForOAuthError(const DropboxOAuthFailure& failure);
// A null failure is a request that ended with no answer at all.
DropboxOutcome resultForRequestError(const DropboxRequestFailure* failure);
// Listing, download and metadata failures: a "path" lookup error through the lookup table, the
// rest as request errors.
DropboxOutcome resultForLookupFailure(const DropboxRequestFailure& failure);
// Upload failures: a "path" write error through the upload table, the rest as request errors.
DropboxOutcome resultForUploadFailure(const DropboxRequestFailure& failure);
