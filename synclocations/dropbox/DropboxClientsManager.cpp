#include "synclocations/dropbox/DropboxClientsManager.h"

DropboxClientsManager& DropboxClientsManager::shared()
{
    static DropboxClientsManager manager;
    return manager;
}

void DropboxClientsManager::setupWithAppKey(const QString& appKey)
{
    QMutexLocker locker(&m_lock);
    m_appKey = appKey;
}

QString DropboxClientsManager::appKey() const
{
    QMutexLocker locker(&m_lock);
    return m_appKey;
}

void DropboxClientsManager::setCredentialStore(std::shared_ptr<DropboxCredentialStore> store)
{
    QMutexLocker locker(&m_lock);
    m_store = std::move(store);
}

void DropboxClientsManager::setBrowserOpener(cpprestlib::BrowserOpener opener)
{
    QMutexLocker locker(&m_lock);
    m_opener = std::move(opener);
}

void DropboxClientsManager::setEndpoints(const DropboxEndpoints& endpoints)
{
    QMutexLocker locker(&m_lock);
    m_endpoints = endpoints;
}

DropboxEndpoints DropboxClientsManager::endpoints() const
{
    QMutexLocker locker(&m_lock);
    return m_endpoints;
}

void DropboxClientsManager::setHTTPClientFactory(std::function<cpplib::TCRefPtr<cpprestlib::HTTPClient>()> factory)
{
    QMutexLocker locker(&m_lock);
    m_httpClientFactory = std::move(factory);
}

cpplib::TCRefPtr<cpprestlib::HTTPClient> DropboxClientsManager::makeHTTPClient() const
{
    std::function<cpplib::TCRefPtr<cpprestlib::HTTPClient>()> factory;
    {
        QMutexLocker locker(&m_lock);
        factory = m_httpClientFactory;
    }
    return factory ? factory() : cpprestlib::createHTTPClient();
}

std::optional<DropboxCredentials> DropboxClientsManager::credentials(const QString& accountId) const
{
    std::shared_ptr<DropboxCredentialStore> store;
    {
        QMutexLocker locker(&m_lock);
        store = m_store;
    }
    if (!store || accountId.isEmpty())
        return std::nullopt;
    return store->load(accountId);
}

bool DropboxClientsManager::storeCredentials(const DropboxCredentials& credentials)
{
    std::shared_ptr<DropboxCredentialStore> store;
    {
        QMutexLocker locker(&m_lock);
        store = m_store;
    }
    return store && !credentials.accountId.isEmpty() && store->save(credentials);
}

void DropboxClientsManager::unlinkAndResetClient(const QString& accountId)
{
    std::shared_ptr<DropboxCredentialStore> store;
    {
        QMutexLocker locker(&m_lock);
        store = m_store;
    }
    if (store && !accountId.isEmpty())
        store->remove(accountId);
}

bool DropboxClientsManager::authorize(std::function<bool(const QUrl&)> redirectHandler)
{
    cpprestlib::BrowserOpener opener;
    cpplib::TCRefPtr<DropboxSignIn> earlier;
    {
        QMutexLocker locker(&m_lock);
        opener = m_opener;
        earlier = std::move(m_signIn);
        m_signIn = nullptr;
    }
    if (earlier)
        earlier->close();
    cpplib::TCRefPtr<DropboxSignIn> signIn =
        new DropboxSignIn(appKey(), endpoints(), makeHTTPClient(), std::move(redirectHandler));
    if (!signIn->start(opener))
        return false;
    QMutexLocker locker(&m_lock);
    m_signIn = signIn;
    return true;
}

bool DropboxClientsManager::handleRedirectURL(const QUrl& url, DropboxSignIn::Completion completion)
{
    cpplib::TCRefPtr<DropboxSignIn> signIn;
    {
        QMutexLocker locker(&m_lock);
        signIn = m_signIn;
        m_signIn = nullptr;
    }
    return signIn && signIn->takeRedirect(url, std::move(completion));
}

void DropboxClientsManager::resetForTesting()
{
    cpplib::TCRefPtr<DropboxSignIn> signIn;
    {
        QMutexLocker locker(&m_lock);
        signIn = std::move(m_signIn);
        m_signIn = nullptr;
        m_appKey.clear();
        m_store.reset();
        m_opener = nullptr;
        m_endpoints = DropboxEndpoints();
        m_httpClientFactory = nullptr;
    }
    if (signIn)
        signIn->close();
}
