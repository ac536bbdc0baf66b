/*
 * Puts one guard before the credential store: without a store or with an empty account id, loading
 * gives nullopt, saving gives false, forgetting does nothing, and the store is not called.
 */
#include "synclocations/dropbox/DropboxAccountAccess.h"

std::optional<DropboxCredentials> DropboxAccountAccess::credentials(const QString& accountId) const
{
    if (!store || accountId.isEmpty())
        return std::nullopt;
    return store->load(accountId);
}

bool DropboxAccountAccess::storeCredentials(const DropboxCredentials& credentials) const
{
    return store && !credentials.accountId.isEmpty() && store->save(credentials);
}

void DropboxAccountAccess::forget(const QString& accountId) const
{
    if (store && !accountId.isEmpty())
        store->remove(accountId);
}
