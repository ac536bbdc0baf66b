#pragma once
#include "base/FileSystem.h"
#include "rest/CloudDriveRequest.h"

#include <string>

namespace cpprestlib {

// A change to one file of a drive: a new file of the local source's content in a folder (upload),
// the source's content as a file's new content, guarded by "If-Match" with the tag when one is
// given (update; a 412 is a conflict), or the file's removal. What each operation sends and how
// it reads the answers are the service's steps; the request keeps what it was asked and what the
// answers brought, and hands them over in the operation's completion arguments, a failure with
// its default text when it has none.
class CloudFileRequest : public CloudDriveRequest {
public:
    enum class Operation { Upload, Update, Remove };

    // One operation as a service carries it out: its first exchange, the answer to it, and the
    // answer to the content sent second (none where nothing follows the first exchange).
    struct Steps {
        bool (*start)(CloudFileRequest&);
        void (*onResponse)(CloudFileRequest&, HTTPClient::Args);
        void (*onMediaResponse)(CloudFileRequest&, HTTPClient::Args);
    };
    // The operations of one service.
    struct Service {
        Steps upload;
        Steps update;
        Steps remove;
    };

    // What was asked; texts given may be null (empty).
    struct Order {
        Operation operation;
        cpplib::TCRefPtr<cpplib::File> source; // an upload's or an update's
        std::wstring folder;                   // an upload's
        std::wstring name;                     // an upload's; the source's own when none was given
        std::wstring fileId;                   // an update's or a removal's
        std::wstring ifMatchTag;               // an update's; none: unguarded
        std::wstring mimeType;                 // the content's type, where the service names one
    };
    static Order upload(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder, const wchar_t* name,
                        const wchar_t* mimeType = nullptr);
    static Order update(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId, const wchar_t* ifMatchTag,
                        const wchar_t* mimeType = nullptr);
    static Order remove(const wchar_t* fileId);

    // What the answers brought.
    struct Outcome {
        std::wstring id;
        std::wstring tag;
        bool conflict = false;
    };

    CloudFileRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<Completion> completion,
                     const Service& service, Order asked);

    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override;

    // For the service's steps.
    using CloudDriveRequest::apiRequest;
    using CloudDriveRequest::readReply;
    using CloudDriveRequest::serverUrlRequest;
    cpplib::PlatformFactory* platform() const { return m_platform; }
    // Sends the first exchange, its answer to the steps' onResponse; false when it did not start.
    bool sendFirst(cpplib::TCRefPtr<HTTPRequest> request);
    // Sends the source's content, its answer to the steps' onMediaResponse; false when it did not
    // start.
    bool sendContent(cpplib::TCRefPtr<HTTPRequest> request);

    Order order;
    Outcome outcome;
    int64_t contentSize = 0; // the source's, where the steps read it when they start

private:
    const Steps& m_steps;
};

} // namespace cpprestlib
