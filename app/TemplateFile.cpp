/*
 * Answers name, type and icon lookups from a list of templates that is opened on demand. Each
 * lookup goes through openTemplatesFile, which returns at once while m_list is held; otherwise it
 * opens the store, fills it if it was just created, loads the list and only then moves the store
 * into m_list. A failure on the way leaves m_list empty. overrideTemplatePath affects the next
 * opening only, so it has to come before the first lookup or after close.
 */
#include "app/TemplateFile.h"

#include "base/PrivateFolders.h"
#include "base/QtStrings.h"
#include "walletdb/TemplateStaticList.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardDefinitions.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace {

constexpr uint32_t kNoColour = 0xFFFFFFFF;

bool leftOut(int cardType, bool removeUnused)
{
    return cardType == 2 || (removeUnused && (cardType == 17 || cardType == 20));
}

} // namespace

TemplateFile::TemplateFile(QJsonArray cardTypeList) : m_cardTypeList(std::move(cardTypeList)) {}

TemplateFile::~TemplateFile() = default;

QJsonArray TemplateFile::cardTypeList() const
{
    // A list given as empty counts as none given.
    return m_cardTypeList.isEmpty() ? CardDefinitions::sharedDefinitions().cardTypeList() : m_cardTypeList;
}

void TemplateFile::overrideTemplatePath(const QString& path)
{
    if (path.isNull())
        return;
    cpplib::makePrivateFolders(QFile::encodeName(QFileInfo(path).absolutePath()).constData());
    m_path = path;
}

bool TemplateFile::openTemplatesFile(WalletError* error)
{
    if (m_list)
        return true;
    auto store = std::make_unique<DBWallet::TemplateStaticList>();
    bool created = false;
    const std::wstring path = wideCString(m_path);
    uint32_t code = store->open(m_path.isNull() ? nullptr : path.c_str(), created);
    if (code == DBWallet::RESULT_OK && created) {
        code = addDefaultTemplatesToFile(*store);
        if (code != DBWallet::RESULT_OK) {
            // Half a set of templates would stay for good: the file goes, the next use starts over.
            const std::wstring file = m_path.isNull() ? DBWallet::getTemplatesFilePath() : path;
            // The store is released before its file is removed. The code still holds the failure,
            // so loading is skipped and the caller gets the reason. A failure of loadList itself
            // does not remove the file.
            store.reset();
            QFile::remove(wideToQString(file.c_str()));
        }
    }
    if (code == DBWallet::RESULT_OK)
        code = store->loadList();
    if (code != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(code);
        return false;
    }
    m_list = std::move(store);
    return true;
}

uint32_t TemplateFile::addDefaultTemplatesToFile(DBWallet::TemplateStaticList& store) const
{
    for (const QJsonValue& value : cardTypeList()) {
        const QJsonObject entry = value.toObject();
        const int cardType = entry.value("CardID").toInt();
        if (leftOut(cardType, m_removeUnusedCardTypes))
            continue;
        const std::wstring name = wideCString(entry.value("CardType").toString());
        const QJsonValue cardColour = entry.value("CardColor");
        // kNoColour is passed only when the entry has no CardColor at all; a CardColor of 0 is
        // passed on as 0.
        const uint32_t code = store.wallet().addTemplate(
            name.c_str(), uint32_t(cardType), entry.value("TemplateBorder").toBool(),
            entry.value("TemplateRoundCorners").toBool(), entry.value("CardGradient").toBool(),
            entry.value("ShowIcon").toBool(), entry.value("FlexView").toBool() ? 1 : 0,
            cardColour.isUndefined() ? kNoColour : uint32_t(cardColour.toInteger()),
            uint32_t(entry.value("TextColor").toInteger()));
        if (code != DBWallet::RESULT_OK)
            return code;
    }
    return DBWallet::RESULT_OK;
}

void TemplateFile::close() { m_list.reset(); }

uint32_t TemplateFile::templateCount() { return openTemplatesFile() ? m_list->count() : 0; }

QString TemplateFile::templateNameAtIndex(uint32_t index)
{
    if (!openTemplatesFile())
        return QString();
    const wchar_t* name = m_list->name(index);
    return name ? wideToQString(name) : QString();
}

uint32_t TemplateFile::templateCardTypeAtIndex(uint32_t index)
{
    return openTemplatesFile() ? m_list->cardType(index) : 0;
}

std::optional<WalletIcon> TemplateFile::templateIconAtIndex(uint32_t index)
{
    if (!openTemplatesFile())
        return std::nullopt;
    return WalletIcon(int32_t(m_list->icon(index)));
}
