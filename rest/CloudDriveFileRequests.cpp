/*
 * Runs the reads that differ between services only in names taken from the client's API
 * description. The account request is a single exchange. A download takes two: start asks for the
 * file's record, onResponse takes the version tag and the content's address from it, and
 * onMediaResponse judges the transfer into the destination file.
 */
#include "rest/CloudDriveFileRequests.h"

#include "rest/OAuthReplies.h"

namespace cpprestlib {

bool CloudDriveUserInfoRequest::start()
{
    return send<CloudDriveUserInfoRequest>(apiRequest(HTTPMethod::GET, m_drive->m_api.userInfoPath),
                                           &CloudDriveUserInfoRequest::onResponse);
}

void CloudDriveUserInfoRequest::onResponse(HTTPClient::Args args)
{
    // Success without a record would hide a broken reply.
    if (const cpplib::TCRefPtr<Value> record = readReply(args, {200}, true)) {
        m_value = record;
        finish(true, 200, L"");
    }
}

CloudDriveDownloadRequest::CloudDriveDownloadRequest(cpplib::TCRefPtr<CloudDriveClient> client,
                                                     cpplib::TCRefPtr<Completion> completion, const wchar_t* fileId,
                                                     const wchar_t* knownTag,
                                                     cpplib::TCRefPtr<cpplib::File> destination)
    : CloudDownloadRequest(std::move(client), std::move(completion)), m_fileId(fileId ? fileId : L""),
      m_knownTag(knownTag ? knownTag : L""), m_destination(std::move(destination))
{}

bool CloudDriveDownloadRequest::start()
{
    cpplib::TCRefPtr<HTTPRequest> request = apiRequest(HTTPMethod::GET, m_drive->fileRecordPath(m_fileId));
    // With no known tag the header is left out, so the service has nothing to answer 304 against
    // and sends the record itself.
    if (request && !m_knownTag.empty())
        request->setHeader(L"If-None-Match", m_knownTag.c_str());
    return send<CloudDriveDownloadRequest>(request, &CloudDriveDownloadRequest::onResponse);
}

void CloudDriveDownloadRequest::onResponse(HTTPClient::Args args)
{
    // Must come before readReply, which is told to accept 200 alone. No content is requested on
    // this path, so the destination is not handed to a transfer.
    if (replyStatus(args) == 304) {
        m_notModified = true;
        return finish(true, 304, nullptr);
    }
    const cpplib::TCRefPtr<Value> record = readReply(args, {200});
    if (!record)
        return;
    // A record without a version tag does not stop the download; m_tag is just not set from it.
    const cpplib::TCRefPtr<Value> tag = record->getMember(m_drive->m_api.versionKey);
    if (!tag->isNull())
        m_tag = tag->getString();
    // An empty optional means the record named no place for the content; a request that could not
    // be started shows below, when send returns false.
    const std::optional<cpplib::TCRefPtr<HTTPRequest>> content = contentRequest(*record);
    if (!content)
        return finish(false, 0, L"Error downloading file");
    if (!send<CloudDriveDownloadRequest>(*content, &CloudDriveDownloadRequest::onMediaResponse, Transfer::Download,
                                         m_destination))
        finish(false, 0, L"Error starting media download");
}

std::optional<cpplib::TCRefPtr<HTTPRequest>> CloudDriveDownloadRequest::contentRequest(const Value& record) const
{
    const CloudDriveApi& api = m_drive->m_api;
    if (!api.contentUrlKey)
        return apiRequest(HTTPMethod::GET, m_drive->fileRecordPath(m_fileId), api.contentQuery);
    const cpplib::TCRefPtr<Value> link = record.getMember(api.contentUrlKey);
    // A link that is null and one that is an empty string end the same way, with no request made.
    const std::wstring url = link->isNull() ? std::wstring() : link->getString();
    if (url.empty())
        return std::nullopt;
    return verbatimRequest(HTTPMethod::GET, url);
}

void CloudDriveDownloadRequest::onMediaResponse(HTTPClient::Args args)
{
    // Any status but 200 is a failure, even another success code such as 206, which would mean
    // only part of the file came.
    if (replyStatus(args) == 200)
        finish(true, 200, L"");
    else
        finish(false, replyStatus(args), transportErrorText(args).c_str());
}

} // namespace cpprestlib
