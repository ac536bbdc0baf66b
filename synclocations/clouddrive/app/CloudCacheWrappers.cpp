/*
 * Implements the OneDrive and Google Drive wrappers over their core caches and instantiates the
 * common template for both. Most calls convert their names to wide strings, start a core request
 * and answer later through the completion, while the cached list, the temporary path and the
 * OneDrive token queries answer directly. targetOf is written per service because the login
 * results name their account fields differently. The core cache is created when first needed and
 * kept in m_cache, so the target set by then supplies its refresh token.
 */
#include "synclocations/clouddrive/app/CloudCacheWrappers.h"

#include "rest/SecretText.h"
#include "synclocations/cloudcache/TempCopyPath.h"
#include "synclocations/clouddrive/app/BlockCompletionBlock.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"

using cpplib::TCRefPtr;

namespace {

QString fromWide(const std::wstring& text) { return QString::fromStdWString(text); }

std::wstring wide(const QString& text) { return text.toStdWString(); }

// A null text for an empty one, as the core takes "none".
const wchar_t* orNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

// Shared by download, upload and revision requests, which differ only in the argument type that
// holds the version. A mismatch gives an empty string, not an error.
template <class VersionArgs, class Args>
QString versionOf(const Args& args)
{
    const auto* version = dynamic_cast<const VersionArgs*>(&args);
    return version ? fromWide(version->version) : QString();
}

} // namespace

// Makes a target from a OneDrive login, with the user id as its identity and the principal name as
// its email. Returns null when the arguments are not a login result.
template <>
std::shared_ptr<CloudTarget> CloudCacheWrapper<Sync::OneDriveService>::targetOf(const Args& args)
{
    const auto* login = dynamic_cast<const Cache::LoginResultArgs*>(&args);
    if (!login)
        return nullptr;
    auto target = std::make_shared<OneDriveTarget>(fromWide(login->userId), fromWide(login->refreshToken.text()),
                                                   fromWide(login->displayName));
    target->setEmail(fromWide(login->userPrincipalName));
    target->setName(fromWide(login->displayName));
    return target;
}

// The Google Drive counterpart takes the permission id as the identity and has a real email field
// to copy.
template <>
std::shared_ptr<CloudTarget> CloudCacheWrapper<Sync::GoogleDriveService>::targetOf(const Args& args)
{
    const auto* login = dynamic_cast<const Cache::LoginResultArgs*>(&args);
    if (!login)
        return nullptr;
    auto target = std::make_shared<GDriveTarget>(fromWide(login->permissionId), fromWide(login->refreshToken.text()),
                                                 fromWide(login->displayName));
    target->setEmail(fromWide(login->emailAddress));
    target->setName(fromWide(login->displayName));
    return target;
}

// The first call fixes the token the cache starts with. Later calls return the same object even if
// the target has changed since.
template <class Service>
const TCRefPtr<typename Service::Cache>& CloudCacheWrapper<Service>::coreCache()
{
    if (!m_cache) {
        const auto target = std::dynamic_pointer_cast<CloudDriveTarget>(cloudTarget());
        // Stays in scope across newCache, which receives a pointer into its text, or null for an
        // empty token.
        const cpprestlib::SecretText token(target ? wide(target->refreshToken()) : std::wstring());
        m_cache = Service::newCache(m_makers, orNull(token.text()));
    }
    return m_cache;
}

template <class Service>
ErrorObject CloudCacheWrapper<Service>::cloudCacheErrorWithResult(uint32_t result) const
{
    // Incomplete log-in information may be this build's (no client id): the cache says what is missing.
    const bool explained = result == kCloudCacheLoginIncomplete && m_cache;
    return CloudCacheError(result, QString::fromWCharArray(Service::serviceName),
                           explained ? fromWide(m_cache->lastErrorText()) : QString());
}

// Common path of the asynchronous calls. The core's block maps the result code, then calls the
// completion with either a value or an error.
template <class Service>
template <class Value>
void CloudCacheWrapper<Service>::request(const Starter& start, std::function<Value(const Args&)> valueOf,
                                         ValueCompletion<Value> completion, uint32_t notStarted)
{
    // Lets the callers below forward an empty completion as it is.
    if (!completion)
        completion = [](uint32_t, const Error&, const Value&) {};
    // Captured by the block, so the wrapper outlives a request that is still running, even if its
    // owner lets go.
    auto self = std::static_pointer_cast<CloudCacheWrapper>(shared_from_this());
    TCRefPtr<typename Cache::Completion> block =
        new BlockCompletionBlock<TCRefPtr<Args>>([self, valueOf, completion](TCRefPtr<Args> args) {
            // The arguments may be null, and are then treated as code 3 before anything is read
            // from them.
            uint32_t result = args ? args->code : uint32_t(kCloudCacheException);
            if (result == kCloudCacheSuccess) {
                completion(result, std::nullopt, valueOf(*args));
                return;
            }
            // Keeps the code within the range that has texts: 7 passes unchanged, while 9 becomes
            // 8.
            if (result > kCloudCacheNewerInCloud)
                result = kCloudCacheNotImplemented;
            completion(result, self->cloudCacheErrorWithResult(result), Value());
        });
    // True means that the answer will come through the block. Otherwise the completion gets
    // notStarted from the delayed call below.
    if (start(block))
        return;
    runBlockAfterDelay([self, completion, notStarted] {
        completion(notStarted, self->cloudCacheErrorWithResult(notStarted), Value());
    });
}

template <class Service>
void CloudCacheWrapper<Service>::verifyLoginWithController(QObject*,
                                                           ValueCompletion<std::shared_ptr<CloudTarget>> completion)
{
    // Weak, so that the value function does not itself own the wrapper.
    std::weak_ptr<CloudServiceCache> weak = shared_from_this();
    request<std::shared_ptr<CloudTarget>>([this](auto block) { return coreCache()->login(block); },
                                          [weak](const Args& args) {
                                              std::shared_ptr<CloudTarget> target = targetOf(args);
                                              // The target is stored before request calls the
                                              // completion, so code reacting to the sign-in can
                                              // use the wrapper at once.
                                              if (const auto self = weak.lock())
                                                  self->setCloudTarget(target);
                                              return target;
                                          },
                                          std::move(completion), kCloudCacheLoginError);
}

template <class Service>
void CloudCacheWrapper<Service>::isCloudAccountAuthorized(std::shared_ptr<CloudTarget> target, Completion completion)
{
    // A given target replaces the current one first, so the token below is taken from it. With
    // null, the current account is checked.
    if (target)
        setCloudTarget(std::move(target));
    const auto drive = std::dynamic_pointer_cast<CloudDriveTarget>(cloudTarget());
    const cpprestlib::SecretText token(drive ? wide(drive->refreshToken()) : std::wstring());
    // The starter keeps its own copy of the token, so the pointer passed to connect is valid
    // during the call. If the cache does not exist yet, coreCache() makes it from the same target.
    request<bool>([this, token](auto block) { return coreCache()->connect(orNull(token.text()), block); },
                  [](const Args&) { return true; },
                  [completion](uint32_t result, const Error& error, bool) {
                      if (completion)
                          completion(result, error);
                  });
}

template <class Service>
void CloudCacheWrapper<Service>::getCloudWalletList(std::shared_ptr<CloudTarget>,
                                                    ValueCompletion<QStringList> completion)
{
    request<QStringList>([this](auto block) { return coreCache()->getWalletList(block); },
                         [](const Args& args) {
                             QStringList names;
                             // Without list arguments the names stay empty although the code says
                             // success.
                             if (const auto* list = dynamic_cast<const typename Cache::GetWalletListArgs*>(&args))
                                 for (const std::wstring& name : list->names)
                                     names << fromWide(name);
                             return names;
                         },
                         std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::downloadWalletWithName(const QString& name, const QString& destinationPath,
                                                        ValueCompletion<QString> completion)
{
    // Both names are converted once into strings owned by the starter. The completion receives the
    // file's version, which a caller can hand back as the revision of an upload.
    request<QString>([this, name = wide(name), path = wide(destinationPath)](
                         auto block) { return coreCache()->downloadFile(name.c_str(), path.c_str(), block); },
                     versionOf<typename Cache::DownloadArgs, Args>, std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::uploadWalletWithName(const QString& name, const QString& sourcePath,
                                                      const QString& revision, ValueCompletion<QString> completion)
{
    request<QString>(
        [this, name = wide(name), path = wide(sourcePath), version = wide(revision)](auto block) {
            // A null version stands for an empty revision, which keeps "none" apart from a real
            // version string.
            return coreCache()->uploadFile(name.c_str(), path.c_str(), orNull(version), block);
        },
        versionOf<typename Cache::UploadArgs, Args>, std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::doesWalletExistWithName(const QString& name, ValueCompletion<bool> completion)
{
    request<bool>([this, name = wide(name)](auto block) { return coreCache()->doesFileExist(name.c_str(), block); },
                  [](const Args& args) {
                      const auto* found = dynamic_cast<const typename Cache::DoesExistArgs*>(&args);
                      // A missing file is a successful answer with the value false; errors arrive
                      // through the code.
                      return found && found->exists;
                  },
                  std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::getWalletRevisionWithName(const QString& name, ValueCompletion<QString> completion)
{
    // Asks for the version alone and needs no local path, unlike a download.
    request<QString>([this, name = wide(name)](auto block) { return coreCache()->getVersion(name.c_str(), block); },
                     versionOf<typename Cache::GetVersionArgs, Args>, std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::deleteFileWithName(const QString& name, Completion completion)
{
    // There is no value to return, so a placeholder true satisfies request and the wrapper lambda
    // drops it. That lambda is never empty, so the caller's completion is tested inside it.
    request<bool>([this, name = wide(name)](auto block) { return coreCache()->deleteFile(name.c_str(), block); },
                  [](const Args&) { return true; },
                  [completion](uint32_t result, const Error& error, bool) {
                      if (completion)
                          completion(result, error);
                  });
}

template <class Service>
QStringList CloudCacheWrapper<Service>::getCachedWalletList()
{
    // Answers at once from the cache's file cache, without a completion. It creates the core cache
    // if there is none yet.
    QStringList names;
    for (const std::wstring& name : coreCache()->fileCache()->getWalletList())
        names << fromWide(name);
    return names;
}

template <class Service>
QString CloudCacheWrapper<Service>::generateTempDownloadPath()
{
    // The result can be empty, so check it before using it as a download destination.
    return fromWide(Sync::makeTempCopyPath());
}

// The member bodies live in this source file, so other sources link against these two
// instantiations. They must stay below the definitions, because an explicit instantiation covers
// only the members defined before it.
template class CloudCacheWrapper<Sync::OneDriveService>;
template class CloudCacheWrapper<Sync::GoogleDriveService>;

bool OneDriveCacheWrapper::wasRefreshTokenUpdated() const
{
    // hasCoreCache() comes first so that asking does not create a cache: without one, no token can
    // have changed. The const_cast is needed because coreCache() is not const, as it may create
    // the cache.
    return hasCoreCache() && const_cast<OneDriveCacheWrapper*>(this)->coreCache()->wasRefreshTokenUpdated();
}

QString OneDriveCacheWrapper::getUpdatedRefreshToken()
{
    // An empty string means that there is nothing new to store. Past this test the core cache is
    // known to exist, so coreCache() only returns it.
    if (!wasRefreshTokenUpdated())
        return QString();
    std::wstring token;
    coreCache()->getUpdatedRefreshToken(token);
    return fromWide(token);
}
