#pragma once
#include "app/AutomaticBackup.h"
#include "app/OpenSaveDelegateHolder.h"
#include "app/WalletWindow.h"
#include "appkit/services/ShellServices.h"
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

class CardObject;
class CategoryObject;
class NewCardController;
class NewCategoryController;
class QAction;
class GetInfoController;
class PrintController;
class QTimer;
struct WalletObjectRecord;

// One open wallet: it owns the wallet file and its window, opens and unlocks the file, never
// saves through the document machinery (every edit is committed by the wallet file at once) and
// closes the file when it closes. It is the wallet model's host. Main thread only.
class WalletDocument : public QObject, public ModelHost {
    Q_OBJECT
public:
    // Its windows take the services they use from those given.
    explicit WalletDocument(const ShellServices& services, QObject* parent = nullptr);
    ~WalletDocument() override;

    const ShellServices& services() const { return m_services; }
    WalletDatabaseFile& walletFile() { return m_walletFile; }
    const QUrl& fileURL() const { return m_fileURL; }
    // Also remembers the path as the wallet to open next time ("DefaultWalletFile").
    void setFileURL(const QUrl& url);
    QString documentName() const;

    // Opens and unlocks the wallet, with the password when it is right (else the user is asked;
    // "" asks at once); on failure the error says why (the platform's user-cancelled error when the
    // user declined, the wallet is locked out or the password prompt failed).
    bool readFromURL(const QUrl& url, const QString& password, ErrorObject* error);
    // True when the wallet is open for use.
    bool promptForPassword(const QString& password);

    // Never writes: the wallet file holds every change already.
    bool writeToURL(const QUrl& url, ErrorObject* error);
    void saveToURL(const QUrl& url, const std::function<void(const std::optional<ErrorObject>&)>& completion);
    bool revertToContentsOfURL(const QUrl& url, ErrorObject* error);
    bool isDocumentEdited() const { return false; }

    // The delegate of the document's save panels (made on first use).
    const OpenSavePanelDelegate* openSaveDelegate() { return m_openSaveDelegate.get(); }
    // File > Save As…: a copy of the wallet file under another name; the copy is not opened.
    void doSaveAsKestrinFile();
    // File > Export as Text…: every category, card, filled field and note as UTF-8 text.
    void doSaveAsTextFile();
    // Appends the category and everything below it (0: the whole wallet) in the export's format.
    void writeCategory(uint64_t categoryId, QString& text);

    void setPassword(const QString& password) { m_walletFile.setPassword(password); }
    void setPasswordHint(const QString& hint) { m_walletFile.setPasswordHint(hint); }
    void setNoPassword() { m_walletFile.setNoPassword(); }
    // Wallet > Security Manager…: when the window ends aborted and the wallet is now locked out,
    // the document closes itself.
    void showSecurityManager();
    // The notice "Create an Emergency Password Reset Key Card": shown while the wallet has no
    // reset card, unless the user has already looked at what one is. Pressing it opens the
    // security manager on its reset-card pages.
    bool shouldShowEPRNotification();
    void updateEPRNotification();
    void showResetCardManager();
    // Once the window is up after opening: a no-password wallet reminds the user.
    void walletHasBeenOpened();
    // "The Wallet '<name>' Is Locked" with the whole minutes left plus one (or "another minute").
    void showLockedOutAlert(int64_t secondsLeft);

    void makeWindowControllers();
    void showWindows();
    WalletWindow* window() const { return m_window; }

    // The tree's selection.
    WalletObject* getSelectedWalletObject() const;
    bool selectWalletObject(const WalletObject* object);
    void selectInitialWalletItem();
    // Wallet > Get Info: the wallet information window, one per document.
    void getInfo();
    // File > Print… (the selection) and File > Print Wallet…: the print dialog, then the cards as
    // text rows on the printer's pages (or in a PDF file).
    void printSelection();
    void printWallet();
    void printDocument();
    PrintController& printController();

    bool validateMenuItem(const QAction& item);
    // Wallet > Card Display Options…: the wallet's card display options in a sheet.
    void cardOptions();
    // View > Properties: shows or hides the properties window.
    void togglePropertiesView();
    // The Lock command: closes the wallet.
    void lockWallet() { close(); }
    // Runs the closing steps once, then tells the document controller.
    void close();
    // The same, but a backup that could not be made comes back for the caller to tell (a sync run
    // names it in its one alert) instead of in an alert of its own.
    std::optional<AutomaticBackup::Failure> closeKeepingBackupFailure();
    bool isClosed() const { return m_closeAlreadyCalled; }

    // The auto-lock: each tick of the 1-second timer posts the idle notification; on every one
    // (from any document) the check closes the wallet, or quits, once its time-out has passed.
    void postWalletIdleNotification();
    void checkIdleTimeForAutolock();
    void autolock();
    const QTimer* walletAutolockTimer() const { return m_walletAutolockTimer; }

    // The tree's commands (WalletDocumentTree.cpp). New card does nothing without a selection;
    // new category goes into the selected category (or the selected card's), else the top level.
    void newCategory();
    void newTopLevelCategory();
    void newCard();
    // A shortcut to the selected card, in its category.
    void createShortcut();
    // Deletes the selected object after the user confirms.
    void deleteSelected();
    // Deletes the object at the path as if it were selected; the selection comes back afterwards.
    void deleteCardAtIndexPath(const IndexPath& path);
    // Whether a name typed into the tree may end the editing: not empty, and free in its place
    // (else the user is told and editing goes on).
    bool canEndRenaming(WalletObject& object, const QString& text);
    // Asks for the properties window on the selection (the properties editor answers).
    void openPropertiesView();
    NewCardController& newCardController();
    NewCategoryController& newCategoryController();

    // Undo and redo of creations, pastes, deletions and cuts (WalletDocumentEditing.cpp). A step
    // names its object by identifier; undoing a deletion builds the object again from a record
    // under its old identifier, a whole category with its contents as one step.
    enum class EditKind { New, Paste, Delete, Cut };
    // The creator of a new object registers its removal under the action name.
    void registerUndoNewObject(const WalletObject& object, const QString& actionName);
    void registerUndoPasteObject(const WalletObject& object);
    // Deletes the object (a card with its shortcuts when asked) with an undo step that builds
    // it again, and repairs the selection when it was selected; an error is presented.
    bool deleteObject(WalletObject& object, bool deleteShortcutsToThisCard, EditKind kind);
    void redoDeleteObject(WalletObject& object);
    // Copy or cut the selected card to the clipboard; paste the clipboard's card into the selected
    // category. The user is told what is wrong.
    bool copyCardToPasteboard(bool cut);
    void pasteCardFromPasteboard();
    // The tree path of the selected row (empty: none), and selecting a row by path.
    IndexPath selectionIndexPath() const;
    bool selectIndexPath(const IndexPath& path);
    void presentError(const ErrorObject& error);

    // The six card display options: true where the wallet lets each card decide (its option is 0).
    bool globalCardOptionViewTypeByCard() { return m_walletFile.globalCardOptionViewType() == 0; }
    bool globalCardOptionBorderShowsByCard() { return m_walletFile.globalCardOptionBorderShow() == 0; }
    bool globalCardOptionCornerShapeByCard() { return m_walletFile.globalCardOptionCornerShape() == 0; }
    bool globalCardOptionIconShowsByCard() { return m_walletFile.globalCardOptionIconShow() == 0; }
    bool globalCardOptionEffectShowsByCard() { return m_walletFile.globalCardOptionGradientShow() == 0; }
    bool globalCardOptionHiddenFieldsByCard() { return m_walletFile.globalCardOptionHiddenFieldsShow() == 0; }

    // The model's host.
    UndoManager& undoManager() override { return m_undoManager; }
    bool isUndoRedoInProgress() override { return m_undoRedoLevel != 0; }
    void selectObject(uint64_t objectId) override;
    void treeWillRebuild() override;
    void treeDidRebuild() override;
    void reportWalletError(const ErrorObject& error, const void* sender) override;

signals:
    void selectionChanged();
    // Cards went from the wallet: lists that show cards (recent cards, search results) reload.
    void walletObjectsDeleted();
    // The emergency reset card went: the missing-key notice is due.
    void emergencyResetKeyChanged();
    // The properties window is to show the selection.
    void propertiesViewRequested();

private:
    std::optional<AutomaticBackup::Failure> closeTellingBackupFailure(bool tell);
    void startAutolockTimer();
    void stopAutolockTimer();
    bool isIdleTimeOver();
    void showNoPasswordNag();
    bool convertIfNeeded(ErrorObject* error);
    QString editStepName(EditKind kind, const WalletObject& object);
    void registerRemoval(uint64_t objectId, EditKind kind, const QString& actionName);
    void registerRebuild(const std::shared_ptr<WalletObjectRecord>& record, EditKind kind);
    // Build the object of the record again (under the parent given, else the recorded one).
    std::shared_ptr<CardObject> undeleteCard(const WalletObjectRecord& record, EditKind kind, CategoryObject* parent);
    std::shared_ptr<CategoryObject> undeleteCategory(const WalletObjectRecord& record, EditKind kind,
                                                     CategoryObject* parent);
    void restoreCard(CardObject& card, const WalletObjectRecord& record);

    ShellServices m_services;
    OpenSaveDelegateHolder m_openSaveDelegate{m_services.syncWindows};
    WalletDatabaseFile m_walletFile;
    UndoManager m_undoManager;
    QUrl m_fileURL;
    QPointer<WalletWindow> m_window;
    QPointer<GetInfoController> m_getInfoController;
    std::unique_ptr<PrintController> m_printController;
    bool m_closeAlreadyCalled = false;
    QTimer* m_walletAutolockTimer = nullptr;
    bool m_autolockPending = false;
    // Nesting of the rebuilds of an undo or redo.
    uint32_t m_undoRedoLevel = 0;
    NewCardController* m_newCardController = nullptr;
    NewCategoryController* m_newCategoryController = nullptr;
};
