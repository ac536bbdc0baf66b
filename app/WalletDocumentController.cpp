/*
 * Keeps the list of open wallet documents and the launch window that stands in when there are
 * none. Opening and creating both lead into open(), which sorts the URL by type and existence, has
 * the document built and unlocked, settles the selection and the launch window, and reports the
 * outcome from a zero timer. A document enters the list only after it has been read, and its own
 * close() takes it out again through removeDocument(). Recent paths are kept in the user
 * preferences, not in the controller.
 */
#include "app/WalletDocumentController.h"

#include "app/BiometricWarningController.h"
#include "app/DeferredDeletion.h"
#include "app/FileNameBytes.h"
#include "app/LaunchWalletController.h"
#include "app/NewWalletPasswordView.h"
#include "app/PasswordBioAuthController.h"
#include "app/WalletDocument.h"
#include "app/WalletWindow.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/FolderUtilities.h"
#include "appkit/KestrinError.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/SyncWindowsService.h"
#include "walletmodel/WalletSecurity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

const QString kRecentDocumentsKey = QStringLiteral("RecentDocuments");
// Set by the constructor and cleared by the destructor, so shared() returns null outside the
// controller's life and callers must test it.
WalletDocumentController* sharedController = nullptr;

QString tr(const char* text) { return QCoreApplication::translate("WalletDocumentController", text); }

ErrorObject noSuchFile(const QUrl& url)
{
    // Qt shows the bytes of a name that is not UTF-8 as U+FFFD: the file chosen has another name.
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    if (name.contains(QChar::ReplacementCharacter))
        return FileNameBytes::undecodableNameError(name);
    return ErrorObject(
        CocoaErrors::cocoaErrorDomain, 260,
        {{ErrorObject::localizedDescriptionKey,
          tr("The file \u201c%1\u201d couldn\u2019t be opened because there is no such file.").arg(name)}});
}

// Takes the name from the URL's path rather than a local file name, because this check comes
// before the one for local files.
ErrorObject unknownType(const QUrl& url)
{
    return ErrorObject(CocoaErrors::cocoaErrorDomain, 256,
                       {{ErrorObject::localizedDescriptionKey,
                         tr("The file \u201c%1\u201d couldn\u2019t be opened because Kestrin cannot open files of "
                            "this kind.")
                             .arg(QFileInfo(url.path()).fileName())}});
}

} // namespace

WalletDocumentController::WalletDocumentController(const ShellServices& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    sharedController = this;
}

WalletDocumentController::~WalletDocumentController()
{
    // The documents are also QObject children, but Qt would delete those only after this class's
    // members are gone. Deleting them here lets them go while the controller is still whole; the
    // same holds for the launch window, which was given a reference to it.
    for (WalletDocument* document : QList<WalletDocument*>(m_documents))
        delete document;
    delete m_launchWalletController;
    // A controller made later may have taken over the shared pointer, and it must then stay.
    if (sharedController == this)
        sharedController = nullptr;
}

WalletDocumentController* WalletDocumentController::shared() { return sharedController; }

QList<QUrl> WalletDocumentController::openWalletUrls() const
{
    QList<QUrl> urls;
    for (const WalletDocument* document : m_documents)
        urls << document->fileURL();
    return urls;
}

// An empty result means either that no open document has this URL or that it closed without a
// backup failure. The text of a failure comes back for the caller to show, so no alert appears
// here.
std::optional<QString> WalletDocumentController::closeWallet(const QUrl& url)
{
    if (WalletDocument* document = documentForURL(url))
        if (const std::optional<AutomaticBackup::Failure> failure = document->closeKeepingBackupFailure())
            return failure->information;
    return std::nullopt;
}

// The completion gets false together with no error when the URL names a cloud wallet container, so
// a missing error does not prove success.
void WalletDocumentController::openWallet(const QUrl& url, const QString& password, Opened completion)
{
    open(url, true, false, password,
         [completion = std::move(completion)](WalletDocument* document, bool, const std::optional<ErrorObject>& error) {
             if (completion)
                 completion(document != nullptr, error);
         });
}

QString WalletDocumentController::typeForContentsOfURL(const QUrl& url)
{
    // Case does not matter: "Cards.WLT" gives "wlt". Any other extension, or none, gives an empty
    // string, which open() treats as an unknown type.
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    return extension == "wlt" || extension == "cwlt" ? extension : QString("");
}

// Compares absolute paths as text and does not resolve links, unlike isFileOfAnOpenDocument(). A
// wallet reached through a link therefore counts as a different document here.
WalletDocument* WalletDocumentController::documentForURL(const QUrl& url) const
{
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    for (WalletDocument* document : m_documents)
        if (QFileInfo(document->fileURL().toLocalFile()).absoluteFilePath() == path)
            return document;
    return nullptr;
}

namespace {

// Links, ".." and doubled slashes must not hide that two paths name one file.
QString canonicalPath(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, so such a path is only tidied
    // as text: "/a/../b.wlt" becomes "/b.wlt".
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

} // namespace

// Static, so that code without a controller at hand can ask; without a shared controller no
// document counts as open.
bool WalletDocumentController::isFileOfAnOpenDocument(const QString& path)
{
    const WalletDocumentController* controller = shared();
    if (!controller)
        return false;
    const QString target = canonicalPath(path);
    for (const WalletDocument* document : controller->documents())
        if (canonicalPath(document->fileURL().toLocalFile()) == target)
            return true;
    return false;
}

void WalletDocumentController::openDocumentWithContentsOfURL(const QUrl& url, bool display, Completion completion)
{
    open(url, display, false, QString(""), std::move(completion));
}

// The result goes to the completion in every branch, never before this method has returned. With
// createMissing a local path that does not exist is accepted and the wallet is made there; without
// it, that path is an error. The password may be empty, in which case the user is asked if the
// wallet needs one.
void WalletDocumentController::open(const QUrl& url, bool display, bool createMissing, const QString& password,
                                    Completion completion)
{
    auto deliver = [this, completion, createMissing](WalletDocument* document, bool alreadyOpen,
                                                     std::optional<ErrorObject> error) {
        // The document can be closed and deleted before the timer fires. The guarded pointer
        // notices this, and the completion then gets null instead of a dangling pointer. The timer
        // belongs to the controller, so nothing is delivered once that is gone.
        QPointer<WalletDocument> alive(document);
        QTimer::singleShot(0, this, [completion, alive, document, alreadyOpen, error, createMissing] {
            if (completion)
                completion(alive ? document : nullptr, alreadyOpen, error);
            // A wallet just made without a password was a choice the user confirmed already.
            if (alive && !createMissing && alive->window() && alive->window()->isVisible())
                alive->walletHasBeenOpened();
        });
    };
    const QString type = typeForContentsOfURL(url);
    if (type == "cwlt") {
        // A cloud wallet container is never opened here: the user learns what it is.
        m_services.syncWindows.showCloudWalletInfoWindow();
        showLaunchWalletWindow();
        // Neither a document nor an error: the information window has told the user already, so
        // callers have nothing more to present.
        deliver(nullptr, false, std::nullopt);
        return;
    }
    std::optional<ErrorObject> error;
    // An open wallet is brought forward instead of being read a second time, so no password is
    // asked for. Its selection is set anew all the same.
    if (WalletDocument* open = documentForURL(url)) {
        if (display)
            open->showWindows();
        finishOpening(url, open, error);
        deliver(open, true, error);
        return;
    }
    WalletDocument* document = nullptr;
    // The order of the tests matters: type first, then existence. An existing file is opened at
    // the place its bookmark leads to, while a new one is opened at the URL itself and its
    // bookmark is asked for only after that has worked.
    if (type.isEmpty())
        error = unknownType(url);
    else if (!url.isLocalFile() || (!createMissing && !QFileInfo::exists(url.toLocalFile())))
        error = noSuchFile(url);
    else if (QFileInfo::exists(url.toLocalFile()))
        document = openNewDocument(accessibleURL(url), display, password, error);
    else if ((document = openNewDocument(url, display, password, error)))
        m_bookmarkController.getBookmarkForUrl(url, BookmarkController::WalletFile);
    finishOpening(url, document, error);
    deliver(document, false, error);
}

// Returns null and fills in the error when reading fails. While readFromURL() is asking for a
// password the document is not yet in m_documents, so documentForURL() cannot find it and it can
// be deleted directly.
WalletDocument* WalletDocumentController::openNewDocument(const QUrl& url, bool display, const QString& password,
                                                          std::optional<ErrorObject>& error)
{
    auto* document = new WalletDocument(m_services, this);
    ErrorObject readError;
    if (!document->readFromURL(url, password, &readError)) {
        delete document;
        error = readError;
        return nullptr;
    }
    // Done after reading, so that only a wallet that really opened is remembered as the default
    // and noted as recent.
    document->setFileURL(url);
    m_documents << document;
    noteNewRecentDocumentURL(url);
    if (display)
        document->showWindows();
    emit documentsChanged();
    return document;
}

// No document and no error counts as finished too, and just closes the launch window. After an
// error the launch window is asked to come back, which it does only if no other wallet is open.
void WalletDocumentController::finishOpening(const QUrl& url, WalletDocument* document,
                                             std::optional<ErrorObject>& error)
{
    if (document || !error) {
        closeLaunchWalletWindow();
        if (document)
            document->selectInitialWalletItem();
        return;
    }
    if (CocoaErrors::isUserCancelled(*error)) {
        // Queued to this controller: dropped if it goes first.
        QMetaObject::invokeMethod(
            this, [this, url] { handleUserCanceledOpening(url); }, Qt::QueuedConnection);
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
    panel.delegate = openSaveDelegate();
    const QString path = panel.run();
    // A null path means the panel ended without a choice.
    if (path.isNull())
        return;
    openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                  [this](WalletDocument* document, bool, const std::optional<ErrorObject>& error) {
                                      // A declined password or conversion ends quietly; other
                                      // errors are shown here because open() only reports them.
                                      if (!document && error && !CocoaErrors::isUserCancelled(*error))
                                          presentError(*error);
                                  });
}

// Follows the bookmark to where the file is now. If it cannot be resolved, it is removed and asked
// for once more; if that gives nothing either, the URL is used unchanged.
QUrl WalletDocumentController::accessibleURL(const QUrl& url)
{
    QByteArray data = m_bookmarkController.getBookmarkForUrl(url, BookmarkController::WalletFile);
    if (data.isEmpty())
        return url;
    std::optional<QString> path = m_bookmarkController.resolveBookmark(data);
    if (!path) {
        m_bookmarkController.removeBookmarkForUrl(url);
        data = m_bookmarkController.getBookmarkForUrl(url, BookmarkController::WalletFile);
        if (!data.isEmpty())
            path = m_bookmarkController.resolveBookmark(data);
    }
    return path ? QUrl::fromLocalFile(*path) : url;
}

NewWalletPasswordView& WalletDocumentController::newWalletPasswordView()
{
    if (!m_newWalletPasswordView)
        m_newWalletPasswordView = std::make_unique<NewWalletPasswordView>();
    return *m_newWalletPasswordView;
}

// The panel only collects a path and the password settings. The wallet itself is made by open(),
// and its password, hint and first category are set in the completion, when the document exists.
void WalletDocumentController::newDocument(QObject* sender)
{
    // Remembers where the request came from: cancelling returns to the launch window only if it
    // was the sender.
    m_returnToLaunchWindowOnCancel = qobject_cast<LaunchWalletController*>(sender) != nullptr;
    NewWalletPasswordView& passwordView = newWalletPasswordView();
    passwordView.initialize();
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.title = tr("New Wallet");
    panel.prompt = tr("Create");
    panel.nameFieldLabel = tr("Name as:");
    panel.directory = FolderUtilities::DocumentsFolder();
    panel.fileName = QStringLiteral("New Wallet.wlt");
    panel.allowedFileTypes = {"wlt"};
    panel.accessoryView = &passwordView;
    // An existing name is answered by our own alert, not replaced.
    panel.confirmOverwrite = false;
    panel.delegate = openSaveDelegate();
    // The panel's path is not looked at by this check, which tests the password fields; the
    // existing name is dealt with after the panel has closed.
    panel.validate = [this](const QString& path) { return validateNewWalletURL(path); };
    const QString path = panel.run();
    if (path.isNull()) {
        if (m_returnToLaunchWindowOnCancel)
            showLaunchWalletWindow();
        return;
    }
    if (QFileInfo::exists(path)) {
        // The fields are emptied on this way out as well, so the typed password does not stay
        // behind in the view, which is kept for the next new wallet.
        passwordView.clearPasswordFields();
        Alert::showAlertWithTitle(tr("Wallet Already Exists"),
                                  tr("A wallet with this name already exists. Please choose a different name."),
                                  tr("OK"), QString());
        return;
    }
    const QString password = passwordView.password();
    const QString hint = passwordView.hint();
    const bool noPassword = passwordView.noPassword();
    const bool useTouchID = passwordView.useTouchID();
    // The typed password lives on only in this request.
    passwordView.clearPasswordFields();
    // The password argument is empty because the file has none yet; the typed one travels in the
    // lambda's copies until setUpNewWallet() uses it. Passing createMissing also keeps open() from
    // calling walletHasBeenOpened() for this wallet.
    open(QUrl::fromLocalFile(path), true, true, QString(""),
         [this, password, hint, noPassword, useTouchID](WalletDocument* document, bool,
                                                        const std::optional<ErrorObject>& error) {
             if (document) {
                 setUpNewWallet(*document, password, hint, noPassword);
                 if (!noPassword && useTouchID)
                     storeTouchIDPassword(*document, password);
             } else if (error && !CocoaErrors::isUserCancelled(*error))
                 presentError(*error);
         });
}

bool WalletDocumentController::validateNewWalletURL(const QString&) { return newWalletPasswordView().validate(); }

// Security defaults are applied and stored before the password is set. If the first category
// cannot be added, the error is shown but the wallet stays open with its password in place.
void WalletDocumentController::setUpNewWallet(WalletDocument& document, const QString& password, const QString& hint,
                                              bool noPassword)
{
    WalletDatabaseFile& wallet = document.walletFile();
    if (WalletSecurity* security = wallet.security()) {
        security->applySecurityDefaults();
        security->updateSettings();
    }
    if (!noPassword) {
        document.setPassword(password);
        if (!hint.isEmpty())
            document.setPasswordHint(hint);
    } else {
        document.setNoPassword();
    }
    WalletError error;
    if (!wallet.addNewCategoryWithName(tr("My Cards"), ~uint64_t(0), nullptr, nullptr, &error))
        presentError(error, document.window());
}

void WalletDocumentController::storeTouchIDPassword(WalletDocument& document, const QString& password)
{
    PasswordBioAuthController store;
    const QString walletPath = document.walletFile().filePath();
    // Credentials left under the same path, perhaps by an earlier wallet of that name, are removed
    // before the new ones are added; the result of the removal is not used.
    store.deleteCredentialsWithWalletPath(walletPath, nullptr);
    ErrorObject error;
    if (store.addCredentialsWithPassword(password, walletPath, &error))
        BiometricWarningController::showBiometricWarningWindow(document.window());
    else if (error.code() != 0)
        std::fprintf(stderr, "Adding credentials (new wallet): %s\n", qPrintable(error.localizedDescription()));
}

// A document not in the list is ignored, so closing the same one twice does not schedule a second
// deletion or announce another change.
void WalletDocumentController::removeDocument(WalletDocument* document)
{
    if (!m_documents.removeOne(document))
        return;
    // Deferred because the call usually comes from the document's own close(), which still has to
    // return.
    DeferredDeletion::deleteWhenHandlersReturn(document);
    emit documentsChanged();
    // A sync run closes wallets through this path too, and the launch window should not pop up in
    // the middle of it.
    if (!m_services.syncWindows.isSyncing())
        showLaunchWalletWindow();
}

void WalletDocumentController::closeAllDocuments()
{
    // Goes over a copy, since each close() takes its document out of m_documents while the loop is
    // running.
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
    if (!url.isLocalFile())
        return;
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    QStringList paths = UserPreferences::value(kRecentDocumentsKey).toStringList();
    // Removing the path before putting it in front keeps the list free of duplicates: with A, B, C
    // stored, noting C gives C, A, B. Entries beyond the maximum drop off the old end.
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

// A wallet whose opening the user cancelled still goes to the front of the recent list, so it can
// be picked again from there.
void WalletDocumentController::handleUserCanceledOpening(const QUrl& url) { noteNewRecentDocumentURL(url); }

// Does nothing while a wallet is open or when the user has turned the launch window off, so
// callers need not test either. The window's controller is made on first use and kept for later
// calls.
void WalletDocumentController::showLaunchWalletWindow()
{
    if (!m_documents.isEmpty())
        return;
    if (!UserPreferences::enableLaunchWindow())
        return;
    if (!m_launchWalletController)
        m_launchWalletController = new LaunchWalletController(*this, m_services.syncWindows);
    m_launchWalletController->showLaunchWalletWindow();
}

void WalletDocumentController::closeLaunchWalletWindow()
{
    if (m_launchWalletController)
        m_launchWalletController->close();
}

void WalletDocumentController::presentError(const ErrorObject& error, QWidget* parent)
{
    Alert::presentError(error, parent);
}
