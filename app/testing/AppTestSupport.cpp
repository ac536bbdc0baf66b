/*
 * Stands in for the services the shell is given, and builds wallet files for tests.
 * RecordingServices hands out itself wherever a test replaced nothing, and the controllers it
 * makes write into its list of calls, so one list shows the order across services. Those
 * controllers and the panel delegate keep references into it, so it must outlive them. makeWallet
 * opens, fills and closes a wallet file; addCategory and addCard work on a wallet that is open, as
 * in its fill step.
 */
#include "AppTestSupport.h"

#include "appkit/AppSeams.h"
#include "appkit/KestrinError.h"
#include "appkit/OpenSavePanelDelegate.h"
#include "appkit/PassCache.h"
#include "base/UserDefaults.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QFile>

namespace {

// Writes into the owner's list instead of one of its own, and syncs nothing.
class RecordingSyncController : public SyncRunStarter {
public:
    explicit RecordingSyncController(RecordingServices& services) : m_services(services) {}
    void setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets) override
    {
        m_services.calls << (targets ? "setAvailableTargets" : "setAvailableTargets none");
    }
    void synchronizeUsingStartMethod(SyncStartMethod method) override
    {
        m_services.calls << QString("synchronizeUsingStartMethod %1").arg(static_cast<int32_t>(method));
        // Runs after the call is recorded, so whatever the hook adds to the list comes behind it.
        if (m_services.duringSync)
            m_services.duringSync();
    }
    QString passwordToReopenWallet(const QUrl&) override { return QString(); }

private:
    RecordingServices& m_services;
};

// Unlike the sync controller it does not record setAvailableTargets, so that call leaves no trace
// in the list.
class RecordingSyncManager : public SyncManagerOpener {
public:
    explicit RecordingSyncManager(RecordingServices& services) : m_services(services) {}
    void setAvailableTargets(std::shared_ptr<SyncDeviceFinder>) override {}
    void showSyncManagerWindow(const QString& path) override
    {
        m_services.calls << "showSyncManagerWindow " + path;
        if (m_services.duringSyncManager)
            m_services.duringSyncManager();
    }
    bool startSyncAfterSyncSetup() override { return m_services.startSyncAfterSetup; }

private:
    RecordingServices& m_services;
};

class RefusingPanelDelegate : public OpenSavePanelDelegate {
public:
    explicit RefusingPanelDelegate(const QStringList& refused) : m_refused(refused) {}
    bool panelShouldEnableUrl(const QString&) const override { return true; }
    bool panelValidateUrl(const QString& path, ErrorObject* error) const override
    {
        if (!m_refused.contains(path))
            return true;
        // The caller may pass no error object; the result alone then tells of the refusal.
        if (error)
            *error = KestrinError::errorWithCode(8);
        return false;
    }
    QString panelUserEnteredFilename(const QString& fileName, bool) const override { return fileName; }

private:
    // A reference, not a copy: paths a test adds after the delegate was made are refused as well.
    const QStringList& m_refused;
};

} // namespace

std::unique_ptr<OpenSavePanelDelegate> RecordingServices::makeOpenSavePanelDelegate()
{
    ++panelDelegatesMade;
    return std::make_unique<RefusingPanelDelegate>(refusedPanelPaths);
}

ShellServices RecordingServices::shell(const ReplacedServices& replaced)
{
    // Filled by position, so the order must match that of ShellServices. The third entry is this
    // object in any case, since ReplacedServices has no field for it.
    return ShellServices{
        replaced.passwordGenerator ? *replaced.passwordGenerator : *this,
        replaced.syncEngine ? *replaced.syncEngine : *this,
        *this,
        replaced.syncWindows ? *replaced.syncWindows : *this,
        replaced.informationWindows ? *replaced.informationWindows : *this,
        replaced.crashReporter ? *replaced.crashReporter : *this,
        replaced.fillgate ? *replaced.fillgate : *this,
    };
}

bool RecordingServices::openUrl(const QString& url, const QString&, const QString&)
{
    // Only the address is recorded; the user name and password are dropped. The result is true
    // whatever the opener did.
    calls << "fillgate " + url;
    AppSeams::urlOpener().openUrl(QUrl(url));
    return true;
}

void RecordingServices::start(const CrashReporterConfiguration& given)
{
    configuration = given;
    calls << "startCrashReporter";
}

void RecordingServices::notify(const std::exception& exception) { calls << QString("notify ") + exception.what(); }

void RecordingServices::notifyError(const ErrorObject& error)
{
    calls << QStringLiteral("notifyError %1 %2").arg(error.domain()).arg(error.code());
}

std::shared_ptr<SyncDeviceFinder> RecordingServices::createAvailableTargets()
{
    calls << "createAvailableTargets";
    return std::make_shared<SyncDeviceFinder>();
}

std::unique_ptr<SyncRunStarter> RecordingServices::makeSyncController(OpenWallets&)
{
    return std::make_unique<RecordingSyncController>(*this);
}

std::unique_ptr<SyncManagerOpener> RecordingServices::makeSyncManagerController(OpenWallets&)
{
    return std::make_unique<RecordingSyncManager>(*this);
}

bool makeWallet(const QString& path, const QString& password, const QString& hint,
                const std::function<void(WalletDatabaseFile&)>& fill)
{
    // What an earlier wallet left at the path must not carry over into this one.
    QFile::remove(path);
    WalletDatabaseFile wallet;
    if (!wallet.open(path, QString()) || !wallet.loadCategories())
        return false;
    // Runs with the categories loaded and before the password is set.
    if (fill)
        fill(wallet);
    if (!password.isEmpty() && !wallet.setPassword(password, nullptr))
        return false;
    // The no-password reminder has tests of its own; elsewhere it would only get in the way.
    if (password.isEmpty())
        wallet.setWarnOnNoPassword(false);
    if (!hint.isEmpty())
        wallet.setPasswordHint(hint);
    wallet.close();
    return true;
}

namespace {

// A category is looked up by its identifier directly, anything else among its parent's children.
// The caller gets a plain pointer, good only while the wallet keeps the object.
WalletObject* findObject(WalletDatabaseFile& wallet, uint64_t id)
{
    if (auto category = wallet.categoryWithID(id))
        return category.get();
    WalletObject* holder = wallet.parentOfObjectWithID(id);
    if (!holder)
        return nullptr;
    for (const auto& child : *holder->children())
        if (child->objectid() == id)
            return child.get();
    return nullptr;
}

} // namespace

uint64_t addCategory(WalletDatabaseFile& wallet, const QString& name, uint64_t parentId)
{
    // Identifier 0 asks for the top level, and an unknown one gives the same null. The cast holds
    // only for a category's identifier, not for a card's.
    auto* parent = parentId ? static_cast<CategoryObject*>(findObject(wallet, parentId)) : nullptr;
    std::shared_ptr<CategoryObject> category;
    if (!wallet.addNewCategoryWithName(name, ~uint64_t(0), parent, &category))
        return 0;
    return category->objectid();
}

uint64_t addCard(WalletDatabaseFile& wallet, const QString& name, uint64_t categoryId, uint32_t cardType)
{
    WalletObject* category = findObject(wallet, categoryId);
    std::shared_ptr<CardObject> card;
    // Unlike in addCategory, an unknown category is a failure here. Both functions answer 0 when
    // nothing was added.
    if (!category || !wallet.addNewCardWithName(name, ~uint64_t(0), CardTemplate(cardType), category, &card))
        return 0;
    return card->objectid();
}

void resetApplicationState()
{
    // The settings and the password cache outlive a single test, so what one test leaves there
    // could change the next.
    auto store = cpplib::openUserDefaults();
    store->clear();
    store->sync();
    PassCache::appCache().clear();
}
