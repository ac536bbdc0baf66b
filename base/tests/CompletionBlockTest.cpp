/*
 * Checks the completion blocks that carry a callback to the end of an HTTP transfer, and the
 * client wrappers that make such blocks from a plain function and a context pointer. No transfer
 * takes place: RecordingClient overrides the three operations and keeps the block it is handed,
 * and the test then invokes that block with arguments of its own making. The callbacks write what
 * they receive into a Seen.
 */
#include "base/http/HTTPClient.h"

#include <gtest/gtest.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;

namespace {

using Args = HTTPClient::Args;

// Adds to an outside counter when destroyed, so a test can tell that the object is gone without
// touching it. The counter has to outlive the object.
struct Counted : cpplib::CRefCount {
    explicit Counted(int* deletions) : deletions(deletions) {}
    ~Counted() override { ++*deletions; }
    void onDone(Args args) { lastStatus = args->getResponse()->getStatusCode(); }
    int* deletions;
    uint32_t lastStatus = 0;
};

TCRefPtr<HTTPResponse> response(uint32_t status)
{
    return TCRefPtr<HTTPResponse>(new HTTPResponse(nullptr, status, L""));
}

TEST(CompletionBlock, NullTargetsDoNothing)
{
    FunctionBlock<Args>(nullptr, nullptr).invoke(Args(new HTTPClient::CompletionArgs(response(200))));
    MethodBlock<Counted, Args>(nullptr, &Counted::onDone).invoke(Args(new HTTPClient::CompletionArgs(response(200))));
    int deletions = 0;
    Counted object(&deletions);
    // The object is there but the method is null, so lastStatus must stay 0. The 201 call after it
    // shows that the same object is reached once a method is given.
    MethodBlock<Counted, Args>(&object, nullptr).invoke(Args(new HTTPClient::CompletionArgs(response(200))));
    EXPECT_EQ(object.lastStatus, 0u);
    MethodBlock<Counted, Args>(&object, &Counted::onDone).invoke(Args(new HTTPClient::CompletionArgs(response(201))));
    EXPECT_EQ(object.lastStatus, 201u);
}

TEST(CompletionBlock, RCMethodBlockOwnsItsObjectUntilDestroyed)
{
    int deletions = 0;
    {
        TCRefPtr<Counted> object(new Counted(&deletions));
        TCRefPtr<CompletionBlock<Args>> block(new RCMethodBlock<Counted, Args>(object, &Counted::onDone));
        // Leaves the block as the only owner; the object must stay alive until the block goes at
        // the end of the scope.
        object = nullptr;
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1); // never invoked, still released

    // This time the test keeps its own reference, to read the status after the call.
    TCRefPtr<Counted> object(new Counted(&deletions));
    TCRefPtr<CompletionBlock<Args>> block(new RCMethodBlock<Counted, Args>(object, &Counted::onDone));
    block->invoke(Args(new HTTPClient::CompletionArgs(response(204))));
    EXPECT_EQ(object->lastStatus, 204u);
}

// Records what the wrappers hand to the three transfer operations.
struct RecordingClient : HTTPClient {
    TCRefPtr<HTTPRequest> request;
    TCRefPtr<cpplib::File> file;
    // Holding the block keeps it alive after the wrapper has returned, so that the test can
    // complete the transfer whenever it likes.
    TCRefPtr<Block> block;
    std::string operation;
    TCRefPtr<HTTPTransaction> send(TCRefPtr<HTTPRequest> r, TCRefPtr<Block> b) override
    {
        return record("send", r, nullptr, b);
    }
    TCRefPtr<HTTPTransaction> download(TCRefPtr<HTTPRequest> r, TCRefPtr<cpplib::File> f, TCRefPtr<Block> b) override
    {
        return record("download", r, f, b);
    }
    TCRefPtr<HTTPTransaction> upload(TCRefPtr<HTTPRequest> r, TCRefPtr<cpplib::File> f, TCRefPtr<Block> b) override
    {
        return record("upload", r, f, b);
    }
    TCRefPtr<HTTPTransaction> record(std::string op, TCRefPtr<HTTPRequest> r, TCRefPtr<cpplib::File> f,
                                     TCRefPtr<Block> b)
    {
        operation = std::move(op);
        request = r;
        file = f;
        block = b;
        // There is no transaction to give; the tests ignore the wrappers' results.
        return nullptr;
    }
};

struct Seen {
    uint32_t status = 0;
    std::string body;
    // Shows whether a callback ran at all, which the status alone would not when a call is wrongly
    // made or left out.
    int calls = 0;
};

void onBody(TCRefPtr<HTTPResponse> r, const ByteBuffer* body, void* context)
{
    // The context comes back as the untyped pointer given to the wrapper, so it must really point
    // to a Seen. The same holds for the other two callbacks.
    auto* seen = static_cast<Seen*>(context);
    seen->status = r->getStatusCode();
    seen->body.assign(reinterpret_cast<const char*>(body->data()), body->size());
    ++seen->calls;
}

void onFile(TCRefPtr<HTTPResponse> r, TCRefPtr<cpplib::File> file, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    seen->status = r->getStatusCode();
    // The file may be null, as it is for the 404 below; the text records which case arrived.
    seen->body = file ? "file" : "none";
    ++seen->calls;
}

void onArgs(Args& args, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    // Reads only the response, which the base arguments already carry, so this callback fits all
    // three operations.
    seen->status = args->getResponse()->getStatusCode();
    ++seen->calls;
}

TEST(HTTPClient, WrappersHandTheirFunctionToTheTransferAsABlock)
{
    TCRefPtr<RecordingClient> client(new RecordingClient);
    TCRefPtr<HTTPRequest> request(
        new HTTPRequest(GET, TCRefPtr<HTTPUrl>(new HTTPUrl(true, L"h", L"/", nullptr, nullptr))));
    Seen seen;

    client->sendRequest(request, onBody, &seen);
    EXPECT_EQ(client->operation, "send");
    EXPECT_EQ(client->request, request);
    ByteBuffer body(reinterpret_cast<const uint8_t*>("abc"), 3);
    // The arguments must be of the kind that belongs to the operation: those with a body for send
    // and upload, those with a file for download.
    client->block->invoke(Args(new HTTPClient::RequestCompletionArgs(response(200), body)));
    EXPECT_EQ(seen.status, 200u);
    EXPECT_EQ(seen.body, "abc");

    client->downloadRequest(request, nullptr, onFile, &seen);
    EXPECT_EQ(client->operation, "download");
    client->block->invoke(Args(new HTTPClient::DownloadCompletionArgs(response(404), nullptr)));
    EXPECT_EQ(seen.status, 404u);
    EXPECT_EQ(seen.body, "none");

    client->uploadRequest(request, nullptr, onBody, &seen);
    EXPECT_EQ(client->operation, "upload");
    // A block of one kind given the other kind's arguments calls nothing.
    client->block->invoke(Args(new HTTPClient::DownloadCompletionArgs(response(500), nullptr)));
    // Still 2, one call from the send and one from the download; the 500 response reached no
    // callback.
    EXPECT_EQ(seen.calls, 2);

    // The unary plus turns each lambda into a plain function pointer, which gives the list a
    // single element type. Passing onArgs selects the overloads that hand over the arguments
    // whole.
    for (auto wrap :
         {+[](RecordingClient&c, TCRefPtr<HTTPRequest> r, Seen*s) { c.sendRequest(r, onArgs, s); },
          +[](RecordingClient&c, TCRefPtr<HTTPRequest> r, Seen*s) { c.downloadRequest(r, nullptr, onArgs, s); },
          +[](RecordingClient&c, TCRefPtr<HTTPRequest> r, Seen*s) { c.uploadRequest(r, nullptr, onArgs, s); }}) {
        // Cleared for each wrapper, so that a count of 1 means this block called its function
        // exactly once.
        seen = {};
        wrap(*client, request, &seen);
        client->block->invoke(Args(new HTTPClient::CompletionArgs(response(302))));
        EXPECT_EQ(seen.status, 302u);
        EXPECT_EQ(seen.calls, 1);
    }
}

} // namespace
