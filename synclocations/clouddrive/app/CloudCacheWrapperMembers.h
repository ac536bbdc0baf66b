/*
 * Turns calls with Qt strings and completion functions into requests to a drive's core cache, and
 * the result arguments back into values or error objects. The asynchronous operations go through
 * request, which gets a starter that calls the core, a function that picks the value out of the
 * arguments, and the caller's completion. The core cache is made on first use with the refresh
 * token of the current target, which a sign-in or an authorization check can replace. Because
 * these are templates, their bodies must be visible where a drive's source instantiates them.
 */
#pragma once
#include "rest/SecretText.h"
#include "synclocations/cloudcache/TempCopyPath.h"
#include "synclocations/clouddrive/app/BlockCompletionBlock.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "synclocations/clouddrive/app/CloudCacheWrappers.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"

// The members of a drive's cache wrapper, for the drive's source that instantiates it.

namespace clouddrivewrapper {

inline QString fromWide(const std::wstring& text) { return QString::fromStdWString(text); }

inline std::wstring wide(const QString& text) { return text.toStdWString(); }

// A null text for an empty one, as the core takes "none".
inline const wchar_t* orNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

// The core hands over a base type, so the cast finds out whether these arguments carry a version.
// Arguments of another type give an empty string.
template <class VersionArgs, class Args>
QString versionOf(const Args& args)
{
    const auto* version = dynamic_cast<const VersionArgs*>(&args);
    return version ? fromWide(version->version) : QString();
}

} // namespace clouddrivewrapper

// Creates the cache once and keeps it. A target set later does not rebuild it;
// isCloudAccountAuthorized passes that target's token to connect instead.
template <class Service>
const cpplib::TCRefPtr<typename Service::Cache>& CloudCacheWrapper<Service>::coreCache()
{
    if (!m_cache) {
        const auto target = std::dynamic_pointer_cast<CloudDriveTarget>(cloudTarget());
        // A named object, so that the pointer given to newCache stays valid during the call. No
        // target or an empty token becomes a null pointer.
        const cpprestlib::SecretText token(target ? clouddrivewrapper::wide(target->refreshToken()) : std::wstring());
        m_cache = Service::newCache(m_makers, clouddrivewrapper::orNull(token.text()));
    }
    return m_cache;
}

template <class Service>
ErrorObject CloudCacheWrapper<Service>::cloudCacheErrorWithResult(uint32_t result) const
{
    // Incomplete log-in information may be this build's (no client id): the cache says what is
    // missing. An account that did not authorize Kestrin (a sign-in refused, its token exchange
    // failed) carries what the service said as the cause.
    const QString told = m_cache ? clouddrivewrapper::fromWide(m_cache->lastErrorText()) : QString();
    // The cache's text becomes the detail for code 5 and the cause for code 2. For other codes
    // both stay empty and the text is not used.
    return CloudCacheError(
        result, QString::fromWCharArray(Service::serviceName), result == kCloudCacheLoginIncomplete ? told : QString(),
        QString::fromWCharArray(Service::accountKind), result == kCloudCacheNotAuthorized ? told : QString());
}

// Reports success with the value and no error, and failure with an error and a default value. The
// starter is called before this returns, so starters may capture a plain this.
template <class Service>
template <class Value>
void CloudCacheWrapper<Service>::request(const Starter& start, std::function<Value(const Args&)> valueOf,
                                         ValueCompletion<Value> completion, uint32_t notStarted)
{
    if (!completion)
        completion = [](uint32_t, const Error&, const Value&) {};
    // The completion block holds this shared pointer, which keeps the wrapper alive until the
    // block is released.
    auto self = std::static_pointer_cast<CloudCacheWrapper>(shared_from_this());
    cpplib::TCRefPtr<typename Cache::Completion> block =
        new BlockCompletionBlock<cpplib::TCRefPtr<Args>>([self, valueOf, completion](cpplib::TCRefPtr<Args> args) {
            // Null arguments count as an exception, code 3.
            uint32_t result = args ? args->code : uint32_t(kCloudCacheException);
            if (result == kCloudCacheSuccess) {
                completion(result, std::nullopt, valueOf(*args));
                return;
            }
            // Codes above 7 are folded into 8, the last one with a text: a 12 from the core
            // arrives as 8.
            if (result > kCloudCacheNewerInCloud)
                result = kCloudCacheNotImplemented;
            completion(result, self->cloudCacheErrorWithResult(result), Value());
        });
    if (start(block))
        return;
    // The core did not accept the request, so the caller is answered from here with the notStarted
    // code.
    runBlockAfterDelay([self, completion, notStarted] {
        completion(notStarted, self->cloudCacheErrorWithResult(notStarted), Value());
    });
}

template <class Service>
void CloudCacheWrapper<Service>::verifyLoginWithController(QObject*,
                                                           ValueCompletion<std::shared_ptr<CloudTarget>> completion)
{
    // The value function holds the wrapper weakly and leaves ownership to the block made in
    // request.
    std::weak_ptr<CloudServiceCache> weak = shared_from_this();
    request<std::shared_ptr<CloudTarget>>([this](auto block) { return coreCache()->login(block); },
                                          [weak](const Args& args) {
                                              const auto self =
                                                  std::static_pointer_cast<CloudCacheWrapper>(weak.lock());
                                              std::shared_ptr<CloudTarget> target =
                                                  self ? self->targetOf(args) : nullptr;
                                              // Runs while the value is being computed, before the
                                              // completion is called, so the completion already
                                              // finds the new target in the wrapper. A null target
                                              // is stored too.
                                              if (self)
                                                  self->setCloudTarget(target);
                                              return target;
                                          },
                                          std::move(completion), kCloudCacheLoginError);
}

template <class Service>
void CloudCacheWrapper<Service>::isCloudAccountAuthorized(std::shared_ptr<CloudTarget> target, Completion completion)
{
    // Must come before the token is read below. A null argument keeps the current target.
    if (target)
        setCloudTarget(std::move(target));
    const auto drive = std::dynamic_pointer_cast<CloudDriveTarget>(cloudTarget());
    const cpprestlib::SecretText token(drive ? clouddrivewrapper::wide(drive->refreshToken()) : std::wstring());
    // request needs a value type, so a dummy true is passed through and dropped again before the
    // caller's completion, which takes only the code and the error.
    request<bool>(
        [this, token](auto block) { return coreCache()->connect(clouddrivewrapper::orNull(token.text()), block); },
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
    // The target argument is not used; the list comes from the core cache as it stands. Arguments
    // of an unexpected type give an empty list with a success code.
    request<QStringList>([this](auto block) { return coreCache()->getWalletList(block); },
                         [](const Args& args) {
                             QStringList names;
                             if (const auto* list = dynamic_cast<const typename Cache::GetWalletListArgs*>(&args))
                                 for (const std::wstring& name : list->names)
                                     names << clouddrivewrapper::fromWide(name);
                             return names;
                         },
                         std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::downloadWalletWithName(const QString& name, const QString& destinationPath,
                                                        ValueCompletion<QString> completion)
{
    // The wide strings are owned by the starter, so the c_str pointers hold for the length of the
    // core call. On success the value is the version of the downloaded file.
    request<QString>([this, name = clouddrivewrapper::wide(name), path = clouddrivewrapper::wide(destinationPath)](
                         auto block) { return coreCache()->downloadFile(name.c_str(), path.c_str(), block); },
                     clouddrivewrapper::versionOf<typename Cache::DownloadArgs, Args>, std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::uploadWalletWithName(const QString& name, const QString& sourcePath,
                                                      const QString& revision, ValueCompletion<QString> completion)
{
    request<QString>(
        [this, name = clouddrivewrapper::wide(name), path = clouddrivewrapper::wide(sourcePath),
         version = clouddrivewrapper::wide(revision)](auto block) {
            // An empty revision is passed as null, so the core sees that no version was given.
            return coreCache()->uploadFile(name.c_str(), path.c_str(), clouddrivewrapper::orNull(version), block);
        },
        clouddrivewrapper::versionOf<typename Cache::UploadArgs, Args>, std::move(completion));
}

template <class Service>
void CloudCacheWrapper<Service>::doesWalletExistWithName(const QString& name, ValueCompletion<bool> completion)
{
    request<bool>([this, name = clouddrivewrapper::wide(name)](
                      auto block) { return coreCache()->doesFileExist(name.c_str(), block); },
                  [](const Args& args) {
                      const auto* found = dynamic_cast<const typename Cache::DoesExistArgs*>(&args);
                      // False can come with a success code, so a caller must look at the value as
                      // well as the code.
                      return found && found->exists;
                  },
                  std::move(completion));
}

template <class Service>
QString CloudCacheWrapper<Service>::generateTempDownloadPath()
{
    // Empty when no temporary path can be formed.
    return clouddrivewrapper::fromWide(Sync::makeTempCopyPath());
}
