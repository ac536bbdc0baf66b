/*
 * Carries one HTTP request through Qt's network stack and hands the caller a single response
 * object, whether or not the server answered. start and cancel change the state under m_mutex and
 * post the real work to the owner thread, where begin checks and sends the request and finishReply
 * turns the ended reply into a response. Each of these paths ends in deliver, which marks the
 * transaction completed, takes it off the registry and invokes the block. A download goes through
 * a temporary file that is renamed onto the destination only after a 200 answer has been flushed
 * to disk.
 */
#include "base/posix/PosixHTTPTransaction.h"

#include "base/posix/BlockRunner.h"
#include "base/posix/HTTPIdleTimeout.h"
#include "base/posix/PosixTransferRegistry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadStorage>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platformlibposix {

using cpplib::TCRefPtr;
using cpprestlib::HTTPClient;
using cpprestlib::HTTPResponse;
using cpprestlib::HTTPUrl;

namespace {

// QNetworkAccessManager is bound to the thread that made it; each thread gets its own, freed
// when the thread ends.
QNetworkAccessManager* networkManagerOfThisThread()
{
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) {
        auto* manager = new QNetworkAccessManager;
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        managers.setLocalData(manager);
    }
    return managers.localData();
}

// Gives an empty string for a null file or when getPath fails; createDownloadFile then refuses the
// empty file name.
QString pathOf(const TCRefPtr<cpplib::File>& file)
{
    wchar_t path[4096] = {};
    if (!file || !file->getPath(path, sizeof path / sizeof path[0]))
        return {};
    return QString::fromWCharArray(path);
}

QByteArray utf8(const std::wstring& text) { return QString::fromStdWString(text).toUtf8(); }

std::wstring wide(const QByteArray& bytes) { return QString::fromUtf8(bytes).toStdWString(); }

// Failures that leave no complete answer, as opposed to the errors Qt derives from a status.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Relies on Qt's numbering: codes 1 to 99 concern the connection, OperationCanceledError (5)
    // among them. A 404 gives ContentNotFoundError (203), outside the range, so that answer still
    // reaches the caller with its status.
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("::1") || host.startsWith(QLatin1String("127."));
}

TCRefPtr<HTTPUrl> urlOf(const QUrl& url)
{
    QString host = url.host();
    // QUrl::host returns an IPv6 address without brackets, so they are put back before a port is
    // added: ::1 with port 8080 becomes [::1]:8080. Port -1 means that the URL names none.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    return TCRefPtr<HTTPUrl>(new HTTPUrl(url.scheme() == QLatin1String("https"), host.toStdWString().c_str(),
                                         url.path(QUrl::FullyDecoded).toStdWString().c_str(),
                                         url.query(QUrl::FullyDecoded).toStdWString().c_str(), nullptr));
}

const QString canceledText = QStringLiteral("Operation canceled");

} // namespace

// Must run on the thread that is to carry the transfer: both the manager and the owner are taken
// from the current thread, and that thread needs an event loop for posted work to run.
PosixHTTPTransaction::PosixHTTPTransaction(Kind kind, TCRefPtr<cpprestlib::HTTPRequest> request,
                                           TCRefPtr<cpplib::File> file, TCRefPtr<HTTPClient::Block> block,
                                           std::shared_ptr<PosixTransferRegistry> registry)
    : m_kind(kind), m_request(std::move(request)), m_file(std::move(file)), m_block(std::move(block)),
      m_registry(std::move(registry)), m_manager(networkManagerOfThisThread()), m_owner(QThread::currentThread())
{}

// The temporary file has auto-remove switched off, so one left from an unfinished download has to
// be deleted here.
PosixHTTPTransaction::~PosixHTTPTransaction() { discardDownload(); }

// A repeated call while running returns true without posting begin again. After an early cancel or
// a completion it returns false, so the request is sent at most once.
bool PosixHTTPTransaction::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::running)
            return true;
        if (m_state != State::created)
            return false;
        m_state = State::running;
    }
    // Registered before begin is posted: with a caller on another thread, begin may fail and reach
    // the registry's remove in deliver before start returns.
    m_registry->add(this);
    TCRefPtr<PosixHTTPTransaction> self(this);
    postToOwner([self] { self->begin(); });
    return true;
}

// Only asks for the end and never waits for it; the block still reports the outcome later. A
// request whose answer is already complete may be delivered normally despite the cancel.
bool PosixHTTPTransaction::cancel()
{
    TCRefPtr<PosixHTTPTransaction> self(this);
    std::lock_guard lock(m_mutex);
    switch (m_state) {
    // The finishing state makes a later start return false and a second cancel post nothing.
    case State::created:
        // Never started: it still completes, once, as cancelled.
        m_state = State::finishing;
        postToOwner([self] { self->completeWithoutAnswer(canceledText); });
        return true;
    case State::running:
        if (!m_cancelRequested) {
            m_cancelRequested = true;
            // m_reply belongs to the owner thread, so the abort is posted there. If begin has not
            // run yet there is no reply to abort, and begin finds m_cancelRequested instead.
            postToOwner([self] {
                if (self->m_reply)
                    self->m_reply->abort();
            });
        }
        return true;
    case State::finishing:
    case State::completed: return true;
    }
    return false;
}

// Stays true after a cancel request until deliver runs; a transaction cancelled before its start
// never counts as running.
bool PosixHTTPTransaction::isRunning()
{
    std::lock_guard lock(m_mutex);
    return m_state == State::running;
}

bool PosixHTTPTransaction::isCompleted()
{
    std::lock_guard lock(m_mutex);
    return m_state == State::completed;
}

// Also on the owner thread itself: work is never done inside the caller's start or cancel.
void PosixHTTPTransaction::postToOwner(std::function<void()> work)
{
    // Once the owner's QThread object is destroyed, the pointer is null and the work is dropped.
    if (m_owner)
        BlockRunner::runBlock(std::move(work), m_owner.data());
}

void PosixHTTPTransaction::begin()
{
    // A cancel that arrives after this read posts its abort to this same thread, so the abort runs
    // after begin has returned and finds the reply.
    bool cancelled;
    {
        std::lock_guard lock(m_mutex);
        cancelled = m_cancelRequested;
    }
    if (cancelled)
        return completeWithoutAnswer(canceledText);
    TCRefPtr<HTTPUrl> url = m_request->getUrl();
    QString urlText = url ? QString::fromStdWString(url->toString()) : QString();
    // Strict parsing rejects malformed text instead of repairing it. The host is checked as well,
    // because a URL without one can still be valid.
    QUrl target(urlText, QUrl::StrictMode);
    if (!url || !target.isValid() || target.host().isEmpty())
        return completeWithoutAnswer(QStringLiteral("Invalid URL: ") + urlText);
    const char* method = cpprestlib::httpMethodName(m_request->getMethod());
    if (!method)
        return completeWithoutAnswer(QStringLiteral("Unknown request method %1").arg(m_request->getMethod()));
    // Tokens never travel in clear text off this machine, whatever URL a server handed out.
    if (!url->isHttps() && !m_request->getHeader(L"Authorization").empty() && !isLoopbackHost(target.host()))
        return completeWithoutAnswer(QStringLiteral("Refused to send credentials without encryption to ") +
                                     target.host());

    QNetworkRequest request(target);
    // The manager is shared by the transactions of this thread. Manual cookies and authentication
    // keep one request's state out of another, the cache is bypassed, and a redirect comes back to
    // the caller as an ordinary 3xx response.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Limits the time without any transfer progress, not the total duration. Qt aborts the reply
    // when it expires, and finishReply gives that case its own message.
    request.setTransferTimeout(int(httpIdleTimeout().count()));
    std::wstring host = m_request->getHeader(L"Host");
    if (!host.empty())
        request.setRawHeader("Host", utf8(host));
    for (auto it = m_request->headersBegin(); it != m_request->headersEnd(); ++it)
        if (it->first != L"Host")
            request.setRawHeader(utf8(it->first), utf8(it->second));

    // createDownloadFile has already delivered the failure, so completing again here would report
    // it twice.
    if (m_kind == Kind::download && !createDownloadFile())
        return;
    QIODevice* body = nullptr;
    if (m_kind == Kind::upload) {
        auto* source = new QFile(pathOf(m_file));
        if (!source->open(QIODevice::ReadOnly)) {
            QString reason = QStringLiteral("Cannot read %1: %2").arg(source->fileName(), source->errorString());
            delete source;
            return completeWithoutAnswer(reason);
        }
        body = source;
    } else if (!m_request->getBody().empty()) {
        const ByteBuffer& bytes = m_request->getBody();
        auto* buffer = new QBuffer;
        // fromRawData does not copy: the request's body must stay alive and unchanged until the
        // reply is done with it. The reply's connections hold this transaction, which holds
        // m_request.
        buffer->setData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        buffer->open(QIODevice::ReadOnly);
        body = buffer;
    }
    QNetworkReply* reply = m_manager->sendCustomRequest(request, method, body);
    // Qt reads the body while the transfer runs, so the device must outlive this method; as a
    // child of the reply it is deleted together with it.
    if (body)
        body->setParent(reply);
    m_reply = reply;

    // The connected lambdas keep the transaction alive until the reply is destroyed. m_reply does
    // not own the reply, so this makes no reference cycle.
    TCRefPtr<PosixHTTPTransaction> self(this);
    if (m_kind == Kind::download)
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [self] { self->storeDownloadedBytes(); });
    // Queued, so that even an abort's synchronous finish reaches the caller from the event loop.
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [self] { self->finishReply(); }, Qt::QueuedConnection);
}

// A download is written into a temporary file beside its destination.
bool PosixHTTPTransaction::createDownloadFile()
{
    // The same folder puts both names on one file system, which rename needs. A destination
    // /data/a.pdf gives /data/.a.pdf.XXXXXX, with the X's replaced by a unique suffix.
    QFileInfo destination(pathOf(m_file));
    auto file = std::make_unique<QTemporaryFile>(destination.absolutePath() + QStringLiteral("/.") +
                                                 destination.fileName() + QStringLiteral(".XXXXXX"));
    // The finished file must survive the QTemporaryFile object, so from here on removal is up to
    // discardDownload.
    file->setAutoRemove(false);
    if (destination.fileName().isEmpty() || !file->open()) {
        completeWithoutAnswer(
            QStringLiteral("Cannot write beside %1: %2").arg(destination.filePath(), file->errorString()));
        return false;
    }
    m_download = std::move(file);
    return true;
}

void PosixHTTPTransaction::storeDownloadedBytes()
{
    // Called for each readyRead and once more from finishReply for the rest. After a failed write
    // it stores nothing more, so the first error text is kept.
    if (!m_reply || !m_download || !m_downloadError.isEmpty())
        return;
    QByteArray bytes = m_reply->readAll();
    // write returns -1 on failure and may also accept fewer bytes; both end the transfer, and
    // finishReply reports m_downloadError.
    if (m_download->write(bytes) != bytes.size()) {
        m_downloadError = QStringLiteral("Cannot write %1: %2").arg(m_download->fileName(), m_download->errorString());
        m_reply->abort();
    }
}

void PosixHTTPTransaction::finishReply()
{
    // Clearing m_reply below makes a second finished signal harmless. deleteLater leaves the local
    // pointer readable until control is back in the event loop.
    if (!m_reply)
        return;
    if (m_kind == Kind::download)
        storeDownloadedBytes();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();

    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status alone is not enough: the connection can break after the headers, leaving a 200 with
    // a truncated body.
    if (!status.isValid() || isTransportError(reply->error()) || !m_downloadError.isEmpty()) {
        discardDownload();
        QString reason = m_downloadError.isEmpty() ? reply->errorString() : m_downloadError;
        bool cancelled;
        {
            std::lock_guard lock(m_mutex);
            cancelled = m_cancelRequested;
        }
        // Qt reports its idle time-out as a cancellation.
        if (reply->error() == QNetworkReply::OperationCanceledError && !cancelled && m_downloadError.isEmpty())
            reason = QStringLiteral("The server stopped answering");
        return completeWithoutAnswer(reason);
    }

    uint32_t code = status.toUInt();
    QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    TCRefPtr<HTTPResponse> response(new HTTPResponse(urlOf(reply->url()), code, reason.toStdWString().c_str()));
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response->setHeader(wide(name).c_str(), wide(value).c_str());

    if (m_kind != Kind::download) {
        QByteArray bytes = reply->readAll();
        return deliver(
            response,
            ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<uint32_t>(bytes.size())),
            nullptr);
    }
    // Only 200 carries the whole file: 204 has none and 206 only a part of it.
    if (code != 200) {
        // The body of any other answer, such as a 404 page, was also written to the temporary
        // file. The caller gets the status and headers but no file.
        discardDownload();
        return deliver(response, {}, nullptr);
    }
    // flush hands the buffered bytes to the system and fsync forces them to disk, so that a crash
    // after the rename does not leave the destination name on incomplete data.
    bool written = m_download->flush() && ::fsync(m_download->handle()) == 0;
    if (!written) {
        // The text is built before discardDownload, which frees m_download and may change errno.
        QString failure = QStringLiteral("Cannot write %1: %2")
                              .arg(m_download->fileName(), QString::fromLocal8Bit(std::strerror(errno)));
        discardDownload();
        return completeWithoutAnswer(failure);
    }
    deliver(response, {}, moveDownloadIntoPlace());
}

// Replaces the destination in one step; when that fails the answer stays in the temporary file,
// which is handed over rather than lost.
TCRefPtr<cpplib::File> PosixHTTPTransaction::moveDownloadIntoPlace()
{
    // The name is read before reset destroys the object; the file itself stays on disk.
    m_download->close();
    QString temporary = m_download->fileName();
    m_download.reset();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(pathOf(m_file)).constData()) == 0)
        return m_file;
    TCRefPtr<cpplib::Folder> folder = m_file->getParentFolder();
    return folder ? folder->getChildFile(QFileInfo(temporary).fileName().toStdWString().c_str()) : nullptr;
}

void PosixHTTPTransaction::discardDownload()
{
    if (!m_download)
        return;
    m_download->close();
    QFile::remove(m_download->fileName());
    m_download.reset();
}

void PosixHTTPTransaction::completeWithoutAnswer(const QString& reason)
{
    // Status 0 marks a response that no server sent; the reason phrase then carries the error
    // text.
    deliver(TCRefPtr<HTTPResponse>(new HTTPResponse(m_request->getUrl(), 0, reason.toStdWString().c_str())), {},
            nullptr);
}

void PosixHTTPTransaction::deliver(TCRefPtr<HTTPResponse> response, ByteBuffer body, TCRefPtr<cpplib::File> file)
{
    // The block is taken under the lock but invoked after its release: m_mutex is not recursive,
    // so a block that calls isCompleted or cancel would otherwise deadlock. By then the state is
    // already completed.
    TCRefPtr<HTTPClient::Block> block;
    {
        std::lock_guard lock(m_mutex);
        m_state = State::completed;
        block = std::move(m_block);
    }
    m_registry->remove(this);
    TCRefPtr<HTTPClient::CompletionArgs> args;
    if (m_kind == Kind::download)
        args = new HTTPClient::DownloadCompletionArgs(std::move(response), std::move(file));
    else
        args = new HTTPClient::RequestCompletionArgs(std::move(response), std::move(body));
    if (block)
        block->invoke(args);
}

} // namespace platformlibposix
