#pragma once
#include "sync/locations/TargetClassTable.h"
#include "sync/setup/SyncSetupModel.h"
#include "sync/setup/TargetQuickList.h"
#include "sync/setup/WalletTargetLinks.h"

#include <QString>

#include <memory>
#include <vector>

// Which wallets sync with which places in which direction: the held targets, each with its linked
// wallets. Kept in the settings store under "targetLinksArray"; used by one thread at a time (the
// sync run gets its own instance). Stored targets are read back through the table of target classes
// it is made with: one that lacks a stored target's class cannot read the set-up at all.
class SyncSetup {
public:
    static inline const QString settingsKey = QStringLiteral("targetLinksArray");
    // Where stored bytes that could not be read are kept (the latest only), so that they are not lost.
    static inline const QString unreadableSettingsKey = QStringLiteral("targetLinksArray.unreadable");

    explicit SyncSetup(const Sync::TargetClassTable& classes);
    SyncSetup(const SyncSetup&) = delete;
    SyncSetup& operator=(const SyncSetup&) = delete;

    TargetQuickList& targetQuickList() { return m_tql; }
    WalletTargetLinks& walletTargetLinks() { return m_wtl; }
    std::vector<std::shared_ptr<TargetLinks>>& targetLinksArray() { return m_targetLinksArray; }
    const std::vector<std::shared_ptr<TargetLinks>>& targetLinksArray() const { return m_targetLinksArray; }

    void save() const;
    void clear() const;
    // Replaces the list with the stored one; with nothing stored the list stays. Stored data that
    // cannot be read leaves an empty list.
    void load();

    // The entry of the held target: the target's onTargetLinksArray when set, else the target.
    std::shared_ptr<TargetLinks> targetLinksFromTarget(const Target& target) const;

    QString debugDescription() const;

    // The stored form of a list, and back (false when the bytes are not such a list, or name a
    // target class the table does not know).
    static QByteArray archive(const std::vector<std::shared_ptr<TargetLinks>>& list);
    static bool unarchive(const QByteArray& bytes, const Sync::TargetClassTable& classes,
                          std::vector<std::shared_ptr<TargetLinks>>& list);

private:
    // Held by value: a copy shares the makers, and a set-up may outlive whoever made it.
    Sync::TargetClassTable m_classes;
    TargetQuickList m_tql;
    WalletTargetLinks m_wtl;
    std::vector<std::shared_ptr<TargetLinks>> m_targetLinksArray;
};

// Sorts links by target class name descending, then user-friendly name, then wallet path.
void sortLinks(std::vector<WalletTargetLink>& links);

// Comparisons of names and paths in the user's locale without regard to case.
int compareNoCase(const QString& a, const QString& b);
inline bool equalNoCase(const QString& a, const QString& b) { return compareNoCase(a, b) == 0; }
// The last path component.
QString lastPathComponent(const QString& path);
