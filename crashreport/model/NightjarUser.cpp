/*
 * Carries a user between its JSON form, the settings store and memory. Both readers pass each
 * value through nightjarTextValue, and both writers treat an unset field as absent instead of
 * writing an empty text.
 */
#include "crashreport/model/NightjarUser.h"

#include "base/UserDefaults.h"
#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/support/NightjarTextValues.h"

namespace {

const QString kIdKey = QStringLiteral("NightjarUserUserId");
const QString kNameKey = QStringLiteral("NightjarUserName");
const QString kEmailKey = QStringLiteral("NightjarUserEmailAddress");

void store(QSettings& settings, const QString& key, const std::optional<QString>& value)
{
    if (value) {
        settings.setValue(key, *value);
    } else {
        // Without the removal, a field the new user lacks would keep the previous user's stored
        // value, and the next read would mix the two.
        settings.remove(key);
    }
}

} // namespace

NightjarUser NightjarUser::initWithDictionary(const QVariantMap& json)
{
    // The constructor takes id, name, email, all of one type, so swapped arguments would still
    // compile.
    return NightjarUser(nightjarTextValue(json.value(QStringLiteral("id"))),
                        nightjarTextValue(json.value(QStringLiteral("name"))),
                        nightjarTextValue(json.value(QStringLiteral("email"))));
}

std::optional<NightjarUser> NightjarUser::withDefaultId(const std::optional<NightjarUser>& user,
                                                        const QString& bundleIdentifier)
{
    // No user stays no user, and an id that is set but empty counts as present, so neither gets
    // the hash.
    if (!user || user->id())
        return user;
    return NightjarUser(NightjarSystemInfo::deviceAndAppHash(bundleIdentifier), user->name(), user->email());
}

QVariantMap NightjarUser::toJson() const
{
    QVariantMap json;
    if (m_id)
        json.insert(QStringLiteral("id"), *m_id);
    if (m_email)
        json.insert(QStringLiteral("email"), *m_email);
    if (m_name)
        json.insert(QStringLiteral("name"), *m_name);
    return json;
}

NightjarUser NightjarGetPersistedUser()
{
    const auto settings = cpplib::openUserDefaults();
    return NightjarUser(nightjarTextValue(settings->value(kIdKey)), nightjarTextValue(settings->value(kNameKey)),
                        nightjarTextValue(settings->value(kEmailKey)));
}

void NightjarSetPersistedUser(const NightjarUser& user)
{
    const auto settings = cpplib::openUserDefaults();
    // Unlike the constructor's order, email goes first here; each key is written or removed
    // separately.
    store(*settings, kEmailKey, user.email());
    store(*settings, kIdKey, user.id());
    store(*settings, kNameKey, user.name());
}
