/*
 * Runs an upload, update or removal by handing its stages to a service's table of functions. The
 * static factories fill an Order, the constructor picks the matching Steps, and start() and the
 * reply handlers forward to them. The steps send with sendFirst and sendContent, whose replies
 * come back through onResponse and onMediaResponse, and leave what they learn in outcome.
 * deliverCompletion reads outcome, so the steps must fill it before they call finish.
 */
#include "rest/CloudFileRequest.h"

#include "rest/CloudCompletionArgs.h"
#include "rest/CloudExchange.h"

namespace cpprestlib {

namespace {

std::wstring textOrEmpty(const wchar_t* text) { return text ? text : L""; }

const CloudFileRequest::Steps& stepsOf(const CloudFileRequest::Service& service, CloudFileRequest::Operation operation)
{
    switch (operation) {
    case CloudFileRequest::Operation::Upload: return service.upload;
    case CloudFileRequest::Operation::Update: return service.update;
    case CloudFileRequest::Operation::Remove: break;
    }
    return service.remove;
}

} // namespace

CloudFileRequest::Order CloudFileRequest::upload(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder,
                                                 const wchar_t* name, const wchar_t* mimeType)
{
    // The values follow the order of Order's fields; the two empty ones are fileId and ifMatchTag.
    return {Operation::Upload,    std::move(source), textOrEmpty(folder), textOrEmpty(name), {}, {},
            textOrEmpty(mimeType)};
}

CloudFileRequest::Order CloudFileRequest::update(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId,
                                                 const wchar_t* ifMatchTag, const wchar_t* mimeType)
{
    return {Operation::Update,       std::move(source),    {}, {}, textOrEmpty(fileId),
            textOrEmpty(ifMatchTag), textOrEmpty(mimeType)};
}

CloudFileRequest::Order CloudFileRequest::remove(const wchar_t* fileId)
{
    return {Operation::Remove, nullptr, {}, {}, textOrEmpty(fileId), {}, {}};
}

// m_steps is a reference into service, which must therefore outlive the request. It is chosen from
// order.operation, since asked has already been moved from; this relies on order being declared
// before m_steps.
CloudFileRequest::CloudFileRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<Completion> completion,
                                   const Service& service, Order asked)
    : CloudDriveRequest(std::move(client), std::move(completion)), order(std::move(asked)),
      m_steps(stepsOf(service, order.operation))
{}

bool CloudFileRequest::start() { return m_steps.start(*this); }

void CloudFileRequest::onResponse(HTTPClient::Args args) { m_steps.onResponse(*this, std::move(args)); }

void CloudFileRequest::onMediaResponse(HTTPClient::Args args)
{
    // The entry is null for an operation that ends with its first exchange. start and onResponse
    // are called unchecked, so a Steps must supply both.
    if (m_steps.onMediaResponse)
        m_steps.onMediaResponse(*this, std::move(args));
}

bool CloudFileRequest::sendFirst(cpplib::TCRefPtr<HTTPRequest> request)
{
    return send<CloudFileRequest>(std::move(request), &CloudFileRequest::onResponse);
}

bool CloudFileRequest::sendContent(cpplib::TCRefPtr<HTTPRequest> request)
{
    // The source is copied from the order, not moved, so the order still holds the file
    // afterwards.
    return send<CloudFileRequest>(std::move(request), &CloudFileRequest::onMediaResponse, Transfer::Upload,
                                  order.source);
}

void CloudFileRequest::deliverCompletion(bool success, uint32_t status, const wchar_t* message)
{
    // Removal leaves the switch for the plain arguments below, as it has no id, tag or conflict to
    // report.
    switch (order.operation) {
    case Operation::Upload:
        return invokeCompletion(new CloudUploadCompletionArgs(
            success, status, withDefaultText(success, message, L"Error uploading file data"), outcome.id.c_str(),
            outcome.tag.c_str()));
    case Operation::Update:
        return invokeCompletion(new CloudUpdateCompletionArgs(
            success, status, withDefaultText(success, message, L"Error updating file data"), outcome.tag.c_str(),
            outcome.conflict));
    case Operation::Remove: break;
    }
    invokeCompletion(
        new CloudCompletionArgs(success, status, withDefaultText(success, message, L"Error deleting file")));
}

} // namespace cpprestlib
