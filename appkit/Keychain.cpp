#include "appkit/Keychain.h"

#include "appkit/KestrinError.h"

#include <QCoreApplication>

// GLib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
// The calls by object path: item and collection objects each leave a little memory behind on a
// thread whose event loop does not turn again after them, as the sync run's does not.
#define SECRET_API_SUBJECT_TO_CHANGE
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

// The object paths of the items at the address, unlocked and locked, in the lists given.
bool searchPaths(SecretService* service, const Address& address, gchar*** unlocked, gchar*** locked, GError** error)
{
    const Attributes attributes(address);
    return secret_service_search_for_dbus_paths_sync(service, &kSchema, attributes.table(), nullptr, unlocked, locked,
                                                     error);
}

bool isEmpty(gchar** paths) { return !paths || !*paths; }

// statusSuccess when an unlocked item is there, statusInteractionNotAllowed when only locked
// ones are, statusItemNotFound when none is.
Result search(const Address& address)
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service)
        return failure(error);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    const bool searched = searchPaths(service, address, &unlocked, &locked, &error);
    g_object_unref(service);
    if (!searched)
        return failure(error);
    Result result{statusItemNotFound, QString()};
    if (!isEmpty(unlocked))
        result.status = statusSuccess;
    else if (!isEmpty(locked))
        result.status = statusInteractionNotAllowed;
    g_strfreev(unlocked);
    g_strfreev(locked);
    return result;
}

std::atomic<bool> s_failNextWrite{false};

// Set once the user left a locked keyring locked when asked, cleared once it is found unlocked: the
// program asks to unlock it once, not at every lookup after.
std::atomic<bool> s_unlockDeclined{false};

// The holders of UserInteractionWithheld alive now.
std::atomic<int> s_interactionWithheld{0};

// Whether a locked keyring is to be left locked without asking the user.
bool mayNotAskToUnlock() { return s_unlockDeclined || s_interactionWithheld > 0; }

Result lockedKeyring()
{
    return {statusInteractionNotAllowed, QCoreApplication::translate("Keychain", "the keyring is locked")};
}

// Whether the collection at the path is locked, read from the service.
bool isLockedCollection(SecretService* service, const gchar* path, GError** error)
{
    GVariant* answer = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), g_dbus_proxy_get_name(G_DBUS_PROXY(service)), path,
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error);
    if (!answer)
        return false;
    GVariant* value = nullptr;
    g_variant_get(answer, "(v)", &value);
    const bool locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(answer);
    return locked;
}

// What a write at the address needs unlocked, as object paths: the collection new items go to and
// the items already there. Left to the service, a write into a locked keyring asks to unlock it at
// every attempt.
GPtrArray* lockedForWriting(SecretService* service, const Address& address, GError** error)
{
    GPtrArray* locked = g_ptr_array_new_with_free_func(g_free);
    gchar* collection = secret_service_read_alias_dbus_path_sync(service, SECRET_COLLECTION_DEFAULT, nullptr, error);
    if (collection && isLockedCollection(service, collection, error))
        g_ptr_array_add(locked, collection);
    else
        g_free(collection);
    gchar** unlockedItems = nullptr;
    gchar** lockedItems = nullptr;
    if (!*error && searchPaths(service, address, &unlockedItems, &lockedItems, error)) {
        for (gchar** item = lockedItems; item && *item; ++item)
            g_ptr_array_add(locked, g_strdup(*item));
    }
    g_strfreev(unlockedItems);
    g_strfreev(lockedItems);
    return locked;
}

// Asks the service to unlock the objects, which may prompt the user; how many it unlocked. Run on a
// main context of its own, turned until the prompt's object has let go of it: a context that no
// longer turns would keep what that object leaves behind.
gint unlockPaths(SecretService* service, const gchar** paths)
{
    struct Answer {
        bool done = false;
        gint unlocked = 0;
    } answer;
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    secret_service_unlock_dbus_paths(
        service, paths, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* answer = static_cast<Answer*>(data);
            GError* error = nullptr;
            answer->unlocked = secret_service_unlock_dbus_paths_finish(SECRET_SERVICE(source), result, nullptr, &error);
            if (error)
                g_error_free(error);
            answer->done = true;
        },
        &answer);
    while (!answer.done)
        g_main_context_iteration(context, TRUE);
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return answer.unlocked;
}

// Unlocks what the write needs, asking the user once at most: a keyring left locked is named as
// such, and the write does not go on beside an item it could not reach.
Result unlockForWriting(const Address& address)
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service)
        return failure(error);
    GPtrArray* locked = lockedForWriting(service, address, &error);
    Result result;
    if (error) {
        result = failure(error);
    } else if (locked->len == 0) {
        s_unlockDeclined = false;
    } else if (mayNotAskToUnlock()) {
        result = lockedKeyring();
    } else {
        g_ptr_array_add(locked, nullptr);
        const gint unlocked = unlockPaths(service, const_cast<const gchar**>(reinterpret_cast<gchar**>(locked->pdata)));
        if (unlocked < gint(locked->len - 1)) {
            s_unlockDeclined = true;
            result = lockedKeyring();
        }
    }
    g_ptr_array_unref(locked);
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

UserInteractionWithheld::UserInteractionWithheld() { ++s_interactionWithheld; }

UserInteractionWithheld::~UserInteractionWithheld() { --s_interactionWithheld; }

Result copyData(const Address& address, QByteArray& data)
{
    if (mayNotAskToUnlock()) {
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
