#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The person the events concern.
class NightjarUser {
public:
    NightjarUser() = default;
    NightjarUser(std::optional<QString> id, std::optional<QString> name, std::optional<QString> email)
        : m_id(std::move(id)), m_name(std::move(name)), m_email(std::move(email))
    {}
    // Reads "id", "email" and "name" when they are texts.
    static NightjarUser initWithDictionary(const QVariantMap& json);
    // The user itself when it has an id; otherwise the same user with the device-and-app
    // identifier of the application as id.
    static std::optional<NightjarUser> withDefaultId(const std::optional<NightjarUser>& user,
                                                     const QString& bundleIdentifier);

    const std::optional<QString>& id() const { return m_id; }
    const std::optional<QString>& name() const { return m_name; }
    const std::optional<QString>& email() const { return m_email; }
    // "id", "email" and "name", each only when set.
    QVariantMap toJson() const;

private:
    std::optional<QString> m_id;
    std::optional<QString> m_name;
    std::optional<QString> m_email;
};

// The user kept between launches in the settings store under "NightjarUserUserId",
// "NightjarUserName" and "NightjarUserEmailAddress".
NightjarUser NightjarGetPersistedUser();
// Stores email, id and name in that order; a missing value removes its key.
void NightjarSetPersistedUser(const NightjarUser& user);
