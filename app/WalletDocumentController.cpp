#include "app/WalletDocumentController.h"

#include "app/Alert.h"
#include "app/AppSeams.h"
#include "app/BlockRunning.h"
#include "app/FolderUtilities.h"
#include "app/KestrinError.h"
#include "app/LaunchWalletController.h"
#include "app/UserPreferences.h"
#include "app/WalletDocument.h"
#include "app/WalletWindow.h"
#include "app/services/NeighbourServices.h"
#include "app/services/SyncWindowsService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kRecentDocumentsKey = QStringLiteral("RecentDocuments");
WalletDocumentController* sharedController = nullptr;

QString tr(const char* text)
{
    return QCoreApplication::translate("WalletDocumentController", text);
}

ErrorObject noSuchFile(const QUrl& url)
{
    return ErrorObject(CocoaErrors::cocoaErrorDomain, 260,
                       {{ErrorObject::localizedDescriptionKey,
                         tr("The file \u201c%1\u201d couldn\u2019t be opened because there is no such file.")
                             .arg(QFileInfo(url.toLocalFile()).fileName())}});
}

ErrorObject unknownType(const QUrl& url)
{
    return ErrorObject(CocoaErrors::cocoaErrorDomain, 256,
                       {{ErrorObject::localizedDescriptionKey,
                         tr("The file \u201c%1\u201d couldn\u2019t be opened because Kestrin cannot open files of "
                            "this kind.")
                             .arg(QFileInfo(url.path()).fileName())}});
}

} // namespace

WalletDocumentController::WalletDocumentController(QObject* parent) : QObject(parent)
{
    sharedController = this;
}

WalletDocumentController::~WalletDocumentController()
{
    for (WalletDocument* document : QList<WalletDocument*>(m_documents))
        delete document;
    delete m_launchWalletController;
    if (sharedController == this) sharedController = nullptr;
}

WalletDocumentController* WalletDocumentController::shared()
{
    return sharedController;
}

QString WalletDocumentController::typeForContentsOfURL(const QUrl& url)
{
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    return extension == "wlt" || extension == "cwlt" ? extension : QString("");
}

WalletDocument* WalletDocumentController::documentForURL(const QUrl& url) const
{
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    for (WalletDocument* document : m_documents)
        if (QFileInfo(document->fileURL().toLocalFile()).absoluteFilePath() == path) return document;
    return nullptr;
}

void WalletDocumentController::openDocumentWithContentsOfURL(const QUrl& url, bool display, Completion completion)
{
    auto deliver = [this, completion](WalletDocument* document, bool alreadyOpen, std::optional<ErrorObject> error) {
        QPointer<WalletDocument> alive(document);
        QTimer::singleShot(0, this, [completion, alive, document, alreadyOpen, error] {
            if (completion) completion(alive ? document : nullptr, alreadyOpen, error);
        });
    };
    const QString type = typeForContentsOfURL(url);
    if (type == "cwlt") {
        // A cloud wallet container is never opened here: the user learns what it is.
        if (SyncWindowsService* sync = NeighbourServices::syncWindows()) sync->showCloudWalletInfoWindow();
        showLaunchWalletWindow();
        deliver(nullptr, false, std::nullopt);
        return;
    }
    std::optional<ErrorObject> error;
    if (WalletDocument* open = documentForURL(url)) {
        if (display) open->showWindows();
        finishOpening(url, open, error);
        deliver(open, true, error);
        return;
    }
    WalletDocument* document = nullptr;
    if (type.isEmpty())
        error = unknownType(url);
    else if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
        error = noSuchFile(url);
    else
        document = openNewDocument(url, display, error);
    finishOpening(url, document, error);
    deliver(document, false, error);
}

WalletDocument* WalletDocumentController::openNewDocument(const QUrl& url, bool display,
                                                          std::optional<ErrorObject>& error)
{
    auto* document = new WalletDocument(this);
    ErrorObject readError;
    if (!document->readFromURL(url, &readError)) {
        delete document;
        error = readError;
        return nullptr;
    }
    document->setFileURL(url);
    m_documents << document;
    noteNewRecentDocumentURL(url);
    if (display) document->showWindows();
    emit documentsChanged();
    return document;
}

void WalletDocumentController::finishOpening(const QUrl& url, WalletDocument* document,
                                             std::optional<ErrorObject>& error)
{
    if (document || !error) {
        closeLaunchWalletWindow();
        if (document) document->selectInitialWalletItem();
        return;
    }
    if (CocoaErrors::isUserCancelled(*error)) {
        runBlockInForeground([controller = QPointer<WalletDocumentController>(this), url] {
            if (controller) controller->handleUserCanceledOpening(url);
        });
    }
    showLaunchWalletWindow();
}

void WalletDocumentController::openDocument()
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.prompt = tr("Open");
    panel.directory = FolderUtilities::DocumentsFolder();
    panel.allowedFileTypes = {"wlt"};
    const QString path = panel.run();
    if (path.isNull()) return;
    openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                  [this](WalletDocument* document, bool, const std::optional<ErrorObject>& error) {
                                      if (!document && error && !CocoaErrors::isUserCancelled(*error))
                                          presentError(*error);
                                  });
}

void WalletDocumentController::removeDocument(WalletDocument* document)
{
    if (!m_documents.removeOne(document)) return;
    document->deleteLater();
    emit documentsChanged();
    SyncWindowsService* sync = NeighbourServices::syncWindows();
    if (!(sync && sync->isSyncing())) showLaunchWalletWindow();
}

void WalletDocumentController::closeAllDocuments()
{
    for (WalletDocument* document : QList<WalletDocument*>(m_documents))
        document->close();
}

QList<QUrl> WalletDocumentController::recentDocumentURLs() const
{
    QList<QUrl> urls;
    for (const QString& path : UserPreferences::value(kRecentDocumentsKey).toStringList())
        urls << QUrl::fromLocalFile(path);
    return urls;
}

void WalletDocumentController::noteNewRecentDocumentURL(const QUrl& url)
{
    if (!url.isLocalFile()) return;
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    QStringList paths = UserPreferences::value(kRecentDocumentsKey).toStringList();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > maximumRecentDocumentCount)
        paths.removeLast();
    UserPreferences::setValue(kRecentDocumentsKey, paths);
    emit recentDocumentsChanged();
}

void WalletDocumentController::clearRecentDocuments()
{
    UserPreferences::setValue(kRecentDocumentsKey, QStringList());
    emit recentDocumentsChanged();
}

void WalletDocumentController::handleUserCanceledOpening(const QUrl& url)
{
    noteNewRecentDocumentURL(url);
}

void WalletDocumentController::showLaunchWalletWindow()
{
    if (!m_documents.isEmpty()) return;
    if (!UserPreferences::enableLaunchWindow()) return;
    if (!m_launchWalletController) m_launchWalletController = new LaunchWalletController(*this);
    m_launchWalletController->showLaunchWalletWindow();
}

void WalletDocumentController::closeLaunchWalletWindow()
{
    if (m_launchWalletController) m_launchWalletController->close();
}

void WalletDocumentController::presentError(const ErrorObject& error, QWidget* parent)
{
    Alert alert = Alert::alertWithTitle(error.localizedDescription(), QString(), tr("OK"), QString());
    alert.parentWindow = parent;
    alert.runModal();
}
