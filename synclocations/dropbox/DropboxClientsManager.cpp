/*
 * Keeps the state that the process's Dropbox clients share in one object: the app key, the
 * endpoints, the HTTP client factory and the waiting sign-in. One lock guards them, and it is
 * released before a sign-in or a factory is called. authorize parks a started sign-in, and
 * handleRedirectURL takes it out again, so a parked sign-in is handed at most one redirect.
 */
#include "synclocations/dropbox/DropboxClientsManager.h"

#include "synclocations/dropbox/DropboxAppKey.h"

#include <QSettings>

DropboxClientsManager& DropboxClientsManager::shared()
{
    static DropboxClientsManager manager;
    return manager;
}

QString DropboxClientsManager::appKey() const
{
    QMutexLocker locker(&m_lock);
    // Built when first asked, so that nobody must remember to set it.
    if (!m_appKey)
        m_appKey = dropboxAppKey(QSettings());
    // An empty key counts as read too, so the settings are not asked again until resetForTesting.
    return *m_appKey;
}

void DropboxClientsManager::setupWithAppKey(const QString& appKey)
{
    QMutexLocker locker(&m_lock);
    m_appKey = appKey;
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
    // Copied out so that the factory runs unlocked and may itself call the manager; the mutex is
    // not recursive.
    std::function<cpplib::TCRefPtr<cpprestlib::HTTPClient>()> factory;
    {
        QMutexLocker locker(&m_lock);
        factory = m_httpClientFactory;
    }
    return factory ? factory() : cpprestlib::createHTTPClient();
}

bool DropboxClientsManager::authorize(const DropboxAccountAccess& access,
                                      std::function<bool(const QUrl&)> redirectHandler, QString* whyNot)
{
    cpplib::TCRefPtr<DropboxSignIn> earlier;
    {
        QMutexLocker locker(&m_lock);
        earlier = std::move(m_signIn);
        m_signIn = nullptr;
    }
    if (earlier)
        earlier->close();
    // appKey, endpoints and makeHTTPClient each take the lock, so it must not be held here.
    cpplib::TCRefPtr<DropboxSignIn> signIn =
        new DropboxSignIn(appKey(), endpoints(), makeHTTPClient(), access, std::move(redirectHandler));
    if (!signIn->start(whyNot))
        return false;
    // Parked only once started: a failed start parks nothing, though the earlier sign-in is closed
    // by then.
    QMutexLocker locker(&m_lock);
    m_signIn = signIn;
    return true;
}

bool DropboxClientsManager::handleRedirectURL(const QUrl& url, DropboxSignIn::Completion completion)
{
    cpplib::TCRefPtr<DropboxSignIn> signIn;
    {
        QMutexLocker locker(&m_lock);
        // Read and emptied under one lock, so of two redirects arriving together only one gets the
        // sign-in.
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
        m_appKey.reset();
        m_endpoints = DropboxEndpoints();
        m_httpClientFactory = nullptr;
    }
    if (signIn)
        signIn->close();
}
