#pragma once
#include "walletmodel/WalletError.h"
#include "walletmodel/WalletIcon.h"

#include <QJsonArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace DBWallet {
class TemplateStaticList;
}

// The user's card templates, kept as cards of their own wallet, "template.wlt". The first use
// makes the file and fills it with one template per built-in card type; a fill that fails leaves
// no file behind, so the next use starts again. Main thread only.
class TemplateFile {
public:
    // The card types a new file is filled from: the card definitions' list unless one is given.
    explicit TemplateFile(QJsonArray cardTypeList = QJsonArray());
    ~TemplateFile();
    TemplateFile(const TemplateFile&) = delete;
    TemplateFile& operator=(const TemplateFile&) = delete;

    // Uses that path instead of the default one, making its folder when missing; null changes nothing.
    void overrideTemplatePath(const QString& path);
    // True when the list is open; on failure the store's code is handed out and the next call
    // tries again.
    bool openTemplatesFile(WalletError* error = nullptr);
    // One template per card type of the list but 2 (and 17 and 20 when the sibling's types are
    // left out); the first failure's code.
    uint32_t addDefaultTemplatesToFile(DBWallet::TemplateStaticList& store) const;
    // Lets the file go, so that the wallet can open it to copy a template card; the next call opens it again.
    void close();

    // Open the file first; 0, null or none when it cannot be opened. An index outside the list
    // answers the first template's value.
    uint32_t templateCount();
    QString templateNameAtIndex(uint32_t index);
    uint32_t templateCardTypeAtIndex(uint32_t index);
    std::optional<WalletIcon> templateIconAtIndex(uint32_t index);

    bool removeCardTypesNotUsedByKestrinPico() const { return m_removeUnusedCardTypes; }
    void setRemoveCardTypesNotUsedByKestrinPico(bool remove) { m_removeUnusedCardTypes = remove; }

private:
    QJsonArray cardTypeList() const;

    std::unique_ptr<DBWallet::TemplateStaticList> m_list;
    QString m_path;
    QJsonArray m_cardTypeList;
    bool m_removeUnusedCardTypes = false;
};
