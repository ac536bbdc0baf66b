#pragma once
#include "app/WalletWindow.h"
#include "base/qt/ErrorObject.h"
#include "base/qt/UndoManager.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class GetInfoController;
class QTimer;

// One open wallet: it owns the wallet file and its window, opens and unlocks the file, never
// saves through the document machinery (every edit is committed by the wallet file at once) and
// closes the file when it closes. It is the wallet model's host. Main thread only.
class WalletDocument : public QObject, public ModelHost {
    Q_OBJECT
public:
    explicit WalletDocument(QObject* parent = nullptr);
    ~WalletDocument() override;

    WalletDatabaseFile& walletFile() { return m_walletFile; }
    const QUrl& fileURL() const { return m_fileURL; }
    // Also remembers the path as the wallet to open next time ("DefaultWalletFile").
    void setFileURL(const QUrl& url);
    QString documentName() const;

    // Opens and unlocks the wallet; on failure the error says why (the platform's user-cancelled
    // error when the user declined, the wallet is locked out or the password prompt failed).
    bool readFromURL(const QUrl& url, ErrorObject* error);
    // True when the wallet is open for use.
    bool promptForPassword();

    // Never writes: the wallet file holds every change already.
    bool writeToURL(const QUrl& url, ErrorObject* error);
    void saveToURL(const QUrl& url, const std::function<void(const std::optional<ErrorObject>&)>& completion);
    bool revertToContentsOfURL(const QUrl& url, ErrorObject* error);
    bool isDocumentEdited() const { return false; }

    // File > Save As…: a copy of the wallet file under another name; the copy is not opened.
    void doSaveAsKestrinFile();
    // File > Export as Text…: every category, card, filled field and note as UTF-8 text.
    void doSaveAsTextFile();
    // Appends the category and everything below it (0: the whole wallet) in the export's format.
    void writeCategory(uint64_t categoryId, QString& text);

    void setPassword(const QString& password) { m_walletFile.setPassword(password); }
    void setPasswordHint(const QString& hint) { m_walletFile.setPasswordHint(hint); }
    void setNoPassword() { m_walletFile.setNoPassword(); }

    void makeWindowControllers();
    void showWindows();
    WalletWindow* window() const { return m_window; }

    // The tree's selection.
    WalletObject* getSelectedWalletObject() const;
    bool selectWalletObject(const WalletObject* object);
    void selectInitialWalletItem();
    // Edit > Find: the focus into the search field.
    void pressedFindMenu();
    // Wallet > Get Info: the wallet information window, one per document.
    void getInfo();
    // The first visible tree row that shows the object; invalid when none does.
    QModelIndex nodeForItem(const WalletObject& object) const;
    bool itemIsExpanded(const WalletObject& object) const;

    bool validateMenuItem(const QAction& item);
    // Wallet > Card Display Options…: the wallet's card display options in a sheet.
    void cardOptions();
    // The Lock command: closes the wallet.
    void lockWallet() { close(); }
    // Runs the closing steps once, then tells the document controller.
    void close();
    bool isClosed() const { return m_closeAlreadyCalled; }

    // The auto-lock: each tick of the 1-second timer posts the idle notification; on every one
    // (from any document) the check closes the wallet, or quits, once its time-out has passed.
    void postWalletIdleNotification();
    void checkIdleTimeForAutolock();
    void autolock();
    const QTimer* walletAutolockTimer() const { return m_walletAutolockTimer; }

    // The model's host.
    UndoManager& undoManager() override { return m_undoManager; }
    // The document rebuilds no objects of its own yet, so the model's setters always register.
    bool isUndoRedoInProgress() override { return false; }
    void selectObject(uint64_t objectId) override;
    void objectAppearanceChanged(uint64_t objectId) override;
    void treeWillRebuild() override;
    void treeDidRebuild() override;
    void reportWalletError(const ErrorObject& error, const void* sender) override;

signals:
    void selectionChanged();

private:
    void startAutolockTimer();
    void stopAutolockTimer();
    bool isIdleTimeOver();
    void showLockedOutAlert(int64_t secondsLeft);
    bool convertIfNeeded(ErrorObject* error);
    void presentError(const ErrorObject& error);

    WalletDatabaseFile m_walletFile;
    UndoManager m_undoManager;
    QUrl m_fileURL;
    QPointer<WalletWindow> m_window;
    QPointer<GetInfoController> m_getInfoController;
    bool m_closeAlreadyCalled = false;
    QTimer* m_walletAutolockTimer = nullptr;
    bool m_autolockPending = false;
};
