#pragma once
#include "app/LaunchWalletController.h"
#include "app/OpenSaveDelegateHolder.h"
#include "appkit/BookmarkController.h"
#include "appkit/services/OpenWallets.h"
#include "appkit/services/ShellServices.h"
#include "base/qt/ErrorObject.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class NewWalletPasswordView;
class QWidget;
class WalletDocument;

// Opens every wallet as a document (one per file), keeps the list of recent wallets and shows
// the launch window whenever no wallet is open. Main thread only. The windows below the shell are
// handed it as the open wallets; each document is handed the services its windows use.
class WalletDocumentController : public QObject, public OpenWallets {
    Q_OBJECT
public:
    // The document, whether it was open already, and the error when none came back. Called once,
    // never inside the call that opens.
    using Completion = std::function<void(WalletDocument*, bool, const std::optional<ErrorObject>&)>;

    static constexpr int maximumRecentDocumentCount = 10;

    explicit WalletDocumentController(const ShellServices& services, QObject* parent = nullptr);
    ~WalletDocumentController() override;
    // The one controller of the process (the last one made); null when none exists.
    static WalletDocumentController* shared();

    // "wlt" or "cwlt" by the file's extension (case-insensitive); "" for anything else.
    static QString typeForContentsOfURL(const QUrl& url);
    void openDocumentWithContentsOfURL(const QUrl& url, bool display, Completion completion);
    // The Open… command: a panel, then the chosen wallet.
    void openDocument();
    // The New Wallet… command: a save panel with the first password, then the new wallet with
    // its first category. From the launch window, Cancel shows that window again.
    void newDocument(QObject* sender);
    bool returnToLaunchWindowOnCancel() const { return m_returnToLaunchWindowOnCancel; }
    NewWalletPasswordView& newWalletPasswordView();
    // The delegate of the open and new-wallet panels (made on first use).
    const OpenSavePanelDelegate* openSaveDelegate() { return m_openSaveDelegate.get(); }

    const ShellServices& services() const { return m_services; }
    const QList<WalletDocument*>& documents() const { return m_documents; }
    WalletDocument* documentForURL(const QUrl& url) const;
    // Whether an open document of the shared controller has this file (links and ".." resolved).
    static bool isFileOfAnOpenDocument(const QString& path);
    void removeDocument(WalletDocument* document);
    // Closes every document, each with its own closing steps.
    void closeAllDocuments();

    // Newest first.
    QList<QUrl> recentDocumentURLs() const;
    void noteNewRecentDocumentURL(const QUrl& url);
    void clearRecentDocuments();
    void handleUserCanceledOpening(const QUrl& url);

    QList<QUrl> openWalletUrls() const override;
    std::optional<QString> closeWallet(const QUrl& url) override;
    void openWallet(const QUrl& url, const QString& password, Opened completion) override;
    QList<QUrl> recentWalletUrls() const override { return recentDocumentURLs(); }

    void showLaunchWalletWindow();
    void closeLaunchWalletWindow();
    LaunchWalletController* launchWalletController() const { return m_launchWalletController; }

    // An alert with the error's description.
    void presentError(const ErrorObject& error, QWidget* parent = nullptr);

signals:
    void recentDocumentsChanged();
    void documentsChanged();

private:
    // password: tried before the user is asked ("" for none).
    void open(const QUrl& url, bool display, bool createMissing, const QString& password, Completion completion);
    // The URL its bookmark resolves to (asked for, renewed once when it does not resolve), else the URL.
    QUrl accessibleURL(const QUrl& url);
    bool validateNewWalletURL(const QString& path);
    // The new wallet's password behind the biometric check; a failure is only logged.
    void storeTouchIDPassword(WalletDocument& document, const QString& password);
    void setUpNewWallet(WalletDocument& document, const QString& password, const QString& hint, bool noPassword);
    // The document, or the error when opening failed.
    WalletDocument* openNewDocument(const QUrl& url, bool display, const QString& password,
                                    std::optional<ErrorObject>& error);
    void finishOpening(const QUrl& url, WalletDocument* document, std::optional<ErrorObject>& error);

    ShellServices m_services;
    OpenSaveDelegateHolder m_openSaveDelegate{m_services.syncWindows};
    QList<WalletDocument*> m_documents;
    QPointer<LaunchWalletController> m_launchWalletController;
    std::unique_ptr<NewWalletPasswordView> m_newWalletPasswordView;
    BookmarkController m_bookmarkController;
    bool m_returnToLaunchWindowOnCancel = false;
};
