/*
 * Answers HTTP requests from a queue instead of a network. send, download and upload only build a
 * Transaction; nothing is recorded or taken from the queue until its start runs. start logs the
 * request in m_sent, takes the front answer and posts complete to the event loop, which builds the
 * response and invokes the block. Answers are thus matched by order of starting, not by order of
 * creation or by URL. The queue and the log have no lock.
 */
#include "base/testing/ScriptedHTTPClient.h"

#include <QFile>
#include <QTimer>

namespace kestrintesting {

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

// Empty for a null file or a failed getPath. A QFile with an empty name does not open, so an
// upload is then recorded without content and a download reports no file.
QString pathOf(const TCRefPtr<cpplib::File>& file)
{
    wchar_t path[4096] = {};
    return file && file->getPath(path, 4096) ? QString::fromWCharArray(path) : QString();
}

} // namespace

// One request from creation to completion. Its flags only ever go from false to true, and
// cancelling does not complete it at once: the block still runs later, from the event loop.
class ScriptedHTTPClient::Transaction : public HTTPTransaction {
public:
    enum class Kind { send, download, upload };

    Transaction(TCRefPtr<ScriptedHTTPClient> client, Kind kind, TCRefPtr<HTTPRequest> request,
                TCRefPtr<cpplib::File> file, TCRefPtr<Block> block)
        : m_client(std::move(client)), m_kind(kind), m_request(std::move(request)), m_file(std::move(file)),
          m_block(std::move(block))
    {}

    bool start() override
    {
        // A repeated start sends nothing again: it answers true while the completion is pending
        // and false once it has run.
        if (m_started || m_completed)
            return m_started && !m_completed;
        m_started = true;
        Sent sent{m_request, {}};
        if (m_kind == Kind::upload) {
            // The source is read now, so later changes to the file do not alter the record.
            QFile source(pathOf(m_file));
            if (source.open(QIODevice::ReadOnly))
                sent.uploaded = source.readAll().toStdString();
        }
        m_client->m_sent.push_back(std::move(sent));
        Answer answer{0, {}, {}, L"No scripted answer"};
        if (!m_client->m_answers.empty()) {
            answer = std::move(m_client->m_answers.front());
            m_client->m_answers.pop_front();
        }
        // The captured reference keeps the transaction alive until the timer fires, even if the
        // caller drops its own. The timer also keeps the block from running inside start.
        TCRefPtr<Transaction> self(this);
        QTimer::singleShot(0, [self, answer] { self->complete(answer); });
        return true;
    }

    bool cancel() override
    {
        if (!m_completed) {
            m_cancelled = true;
            // Marking an unstarted transaction as started stops a later start from recording it or
            // using up an answer. One already started has its completion posted, which will see
            // m_cancelled; the answer it took does not return to the queue.
            if (!m_started) {
                m_started = true;
                TCRefPtr<Transaction> self(this);
                QTimer::singleShot(0, [self] { self->complete({}); });
            }
        }
        return true;
    }

    bool isRunning() override { return m_started && !m_completed; }
    bool isCompleted() override { return m_completed; }

private:
    void complete(Answer answer)
    {
        if (m_completed)
            return;
        // Set before the block is invoked, so the block finds the transaction completed and cannot
        // start it again.
        m_completed = true;
        if (m_cancelled)
            answer = Answer{0, {}, {}, L"Operation canceled"};
        TCRefPtr<HTTPResponse> response(
            new HTTPResponse(m_request->getUrl(), answer.status, answer.statusText.c_str()));
        for (const auto& [name, value] : answer.headers)
            response->setHeader(name.c_str(), value.c_str());
        Args args;
        if (m_kind == Kind::download) {
            TCRefPtr<cpplib::File> file;
            QFile destination(pathOf(m_file));
            // The file is handed over only after a 2xx status, a successful open and a full write.
            // A 404 stops before the open and leaves the destination untouched; a 200 with an
            // empty body truncates it and still counts as written.
            if (answer.status >= 200 && answer.status < 300 && destination.open(QIODevice::WriteOnly) &&
                destination.write(answer.body.data(), qint64(answer.body.size())) == qint64(answer.body.size()))
                file = m_file;
            args = new DownloadCompletionArgs(response, file);
        } else {
            args = new RequestCompletionArgs(response, ByteBuffer(reinterpret_cast<const uint8_t*>(answer.body.data()),
                                                                  uint32_t(answer.body.size())));
        }
        // Taken out of the member, so that a block which refers back to the transaction does not
        // form a lasting cycle with it.
        TCRefPtr<Block> block = std::move(m_block);
        if (block)
            block->invoke(args);
    }

    TCRefPtr<ScriptedHTTPClient> m_client;
    Kind m_kind;
    TCRefPtr<HTTPRequest> m_request;
    TCRefPtr<cpplib::File> m_file;
    TCRefPtr<Block> m_block;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_completed = false;
};

TCRefPtr<HTTPTransaction> ScriptedHTTPClient::send(TCRefPtr<HTTPRequest> request, TCRefPtr<Block> block)
{
    return new Transaction(this, Transaction::Kind::send, std::move(request), nullptr, std::move(block));
}

TCRefPtr<HTTPTransaction> ScriptedHTTPClient::download(TCRefPtr<HTTPRequest> request,
                                                       TCRefPtr<cpplib::File> destination, TCRefPtr<Block> block)
{
    return new Transaction(this, Transaction::Kind::download, std::move(request), std::move(destination),
                           std::move(block));
}

TCRefPtr<HTTPTransaction> ScriptedHTTPClient::upload(TCRefPtr<HTTPRequest> request, TCRefPtr<cpplib::File> source,
                                                     TCRefPtr<Block> block)
{
    return new Transaction(this, Transaction::Kind::upload, std::move(request), std::move(source), std::move(block));
}

} // namespace kestrintesting
