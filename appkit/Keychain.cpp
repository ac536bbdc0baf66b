#include "appkit/Keychain.h"

#include "appkit/KestrinError.h"

#include <QCoreApplication>

// GLib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <atomic>
#include <memory>

namespace Keychain {

namespace {

// Lookups match by attributes alone, so items other tools stored at the same address count.
const SecretSchema kSchema = {"com.zoverivir.Kestrin.GenericPassword",
                              SECRET_SCHEMA_DONT_MATCH_NAME,
                              {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"accessgroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SecretSchemaAttributeType(0)}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// The attributes of an address; the strings live as long as the object.
class Attributes {
public:
    explicit Attributes(const Address& address)
        : m_service(address.service.toUtf8()), m_account(address.account.toUtf8()),
          m_accessGroup(address.accessGroup.toUtf8()), m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char*>("service"), m_service.data());
        g_hash_table_insert(m_table, const_cast<char*>("account"), m_account.data());
        if (!m_accessGroup.isEmpty())
            g_hash_table_insert(m_table, const_cast<char*>("accessgroup"), m_accessGroup.data());
    }
    ~Attributes() { g_hash_table_unref(m_table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* table() const { return m_table; }

private:
    QByteArray m_service;
    QByteArray m_account;
    QByteArray m_accessGroup;
    GHashTable* m_table;
};

Result failure(GError* error)
{
    Result result{statusServiceFailure, QString::fromUtf8(error->message)};
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        result.status = statusUserCanceled;
    g_error_free(error);
    return result;
}

// statusSuccess when an unlocked item is there, statusInteractionNotAllowed when only locked
// ones are, statusItemNotFound when none is.
Result search(const Address& address)
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service)
        return failure(error);
    const Attributes attributes(address);
    GList* items =
        secret_service_search_sync(service, &kSchema, attributes.table(), SECRET_SEARCH_ALL, nullptr, &error);
    g_object_unref(service);
    if (error)
        return failure(error);
    Result result{items ? statusInteractionNotAllowed : statusItemNotFound, QString()};
    for (GList* item = items; item; item = item->next)
        if (!secret_item_get_locked(SECRET_ITEM(item->data)))
            result.status = statusSuccess;
    g_list_free_full(items, g_object_unref);
    return result;
}

std::atomic<bool> s_failNextWrite{false};

// Set once the user left a locked keyring locked when asked, cleared once it is found unlocked: the
// program asks to unlock it once, not at every lookup after.
std::atomic<bool> s_unlockDeclined{false};

Result lockedKeyring()
{
    return {statusInteractionNotAllowed, QCoreApplication::translate("Keychain", "the keyring is locked")};
}

// What a write at the address needs unlocked: the collection new items go to and the items already
// there. Left to the service, a write into a locked keyring asks to unlock it at every attempt.
GList* lockedForWriting(SecretService* service, const Address& address, GError** error)
{
    GList* locked = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error);
    if (collection && secret_collection_get_locked(collection))
        locked = g_list_prepend(locked, collection);
    else if (collection)
        g_object_unref(collection);
    if (*error)
        return locked;
    const Attributes attributes(address);
    GList* items = secret_service_search_sync(service, &kSchema, attributes.table(), SECRET_SEARCH_ALL, nullptr, error);
    for (GList* item = items; item; item = item->next) {
        if (secret_item_get_locked(SECRET_ITEM(item->data)))
            locked = g_list_prepend(locked, g_object_ref(item->data));
    }
    g_list_free_full(items, g_object_unref);
    return locked;
}

// Unlocks what the write needs, asking the user once at most: a keyring left locked is named as
// such, and the write does not go on beside an item it could not reach.
Result unlockForWriting(const Address& address)
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service)
        return failure(error);
    GList* locked = lockedForWriting(service, address, &error);
    Result result;
    if (error) {
        result = failure(error);
    } else if (!locked) {
        s_unlockDeclined = false;
    } else if (s_unlockDeclined) {
        result = lockedKeyring();
    } else {
        const gint unlocked = secret_service_unlock_sync(service, locked, nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        if (unlocked < gint(g_list_length(locked))) {
            s_unlockDeclined = true;
            result = lockedKeyring();
        }
    }
    g_list_free_full(locked, g_object_unref);
    g_object_unref(service);
    return result;
}

// The service stores an item with the address's attributes in place of one already there.
Result write(const Address& address, const QByteArray& data, const QString& label)
{
    if (s_failNextWrite.exchange(false))
        return {statusServiceFailure, QStringLiteral("The write was refused.")};
    if (const Result unlocked = unlockForWriting(address); !unlocked.ok())
        return unlocked;
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    const Attributes attributes(address);
    GError* error = nullptr;
    const bool stored = secret_password_storev_binary_sync(&kSchema, attributes.table(), SECRET_COLLECTION_DEFAULT,
                                                           label.toUtf8().constData(), value, nullptr, &error);
    secret_value_unref(value);
    if (!stored)
        return failure(error);
    return {};
}

} // namespace

Result add(const Address& address, const QByteArray& data, const QString& label)
{
    const Result existing = search(address);
    if (existing.status == statusSuccess || existing.status == statusInteractionNotAllowed)
        return {statusDuplicateItem, QString()};
    if (existing.status != statusItemNotFound)
        return existing;
    return write(address, data, label);
}

Result store(const Address& address, const QByteArray& data, const QString& label)
{
    return write(address, data, label);
}

void failNextWriteForTesting() { s_failNextWrite = true; }

Result copyData(const Address& address, QByteArray& data)
{
    if (s_unlockDeclined) {
        const Result found = search(address);
        if (found.status == statusInteractionNotAllowed)
            return lockedKeyring();
        if (found.status == statusSuccess)
            s_unlockDeclined = false;
    }
    const Attributes attributes(address);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(&kSchema, attributes.table(), nullptr, &error);
    if (error)
        return failure(error);
    if (!value) {
        // A locked keyring that no one unlocked when asked answers the lookup with nothing, as if no
        // item were there: a search that unlocks nothing tells the two apart.
        const Result found = search(address);
        if (found.status != statusInteractionNotAllowed)
            return {statusItemNotFound, QString()};
        s_unlockDeclined = true;
        return lockedKeyring();
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    data = QByteArray(bytes, qsizetype(length));
    secret_value_unref(value);
    return {};
}

Result exists(const Address& address) { return search(address); }

Result remove(const Address& address)
{
    const Attributes attributes(address);
    GError* error = nullptr;
    const bool removed = secret_password_clearv_sync(&kSchema, attributes.table(), nullptr, &error);
    if (error)
        return failure(error);
    return removed ? Result{} : Result{statusItemNotFound, QString()};
}

ErrorObject errorWithStatus(const Result& result)
{
    QVariantMap info;
    QString message = result.message;
    if (message.isEmpty()) {
        switch (result.status) {
        case statusItemNotFound:
            message = QStringLiteral("The specified item could not be found in the keychain.");
            break;
        case statusDuplicateItem: message = QStringLiteral("The specified item already exists in the keychain."); break;
        case statusInteractionNotAllowed: message = QStringLiteral("User interaction is not allowed."); break;
        case statusUserCanceled: message = QStringLiteral("The operation was canceled by the user."); break;
        case statusDecode: message = QStringLiteral("Unable to decode the provided data."); break;
        default: break;
        }
    }
    if (!message.isEmpty())
        info.insert(ErrorObject::localizedDescriptionKey, message);
    return ErrorObject(CocoaErrors::osStatusErrorDomain, result.status, info);
}

} // namespace Keychain
