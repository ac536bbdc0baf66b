#pragma once
#include "base/http/HTTPClient.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;

namespace platformlibposix {

class PosixTransferRegistry;

// One request of PosixHTTPClient. All work on the transfer happens on the thread that made the
// request (its owner), in that thread's event loop; start and cancel may be called from any
// thread and hand their work over. The completion block runs once, on the owner thread.
class PosixHTTPTransaction : public cpprestlib::HTTPTransaction {
public:
    enum class Kind { send, download, upload };

    PosixHTTPTransaction(Kind kind, cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                         cpplib::TCRefPtr<cpplib::File> file, cpplib::TCRefPtr<cpprestlib::HTTPClient::Block> block,
                         std::shared_ptr<PosixTransferRegistry> registry);
    ~PosixHTTPTransaction() override;

    bool start() override;
    bool cancel() override;
    bool isRunning() override;
    bool isCompleted() override;

private:
    enum class State { created, running, finishing, completed };

    void postToOwner(std::function<void()> work);
    void begin();
    bool createDownloadFile();
    void storeDownloadedBytes();
    void finishReply();
    void completeWithoutAnswer(const QString& reason);
    void deliver(cpplib::TCRefPtr<cpprestlib::HTTPResponse> response, ByteBuffer body,
                 cpplib::TCRefPtr<cpplib::File> file);
    cpplib::TCRefPtr<cpplib::File> moveDownloadIntoPlace();
    void discardDownload();

    const Kind m_kind;
    cpplib::TCRefPtr<cpprestlib::HTTPRequest> m_request;
    cpplib::TCRefPtr<cpplib::File> m_file;
    cpplib::TCRefPtr<cpprestlib::HTTPClient::Block> m_block;
    std::shared_ptr<PosixTransferRegistry> m_registry;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QThread> m_owner;

    std::mutex m_mutex;
    State m_state = State::created;
    bool m_cancelRequested = false;

    // Owner thread only.
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_download;
    QString m_downloadError;
};

} // namespace platformlibposix
