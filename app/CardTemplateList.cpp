/*
 * Fills one list of card templates on first request and answers index questions against it. The
 * templates file is tried first; if it cannot be opened, the error is reported and the built-in
 * definitions supply the entries. Lookups and category defaults go through templateList(), and
 * nothing rebuilds the list afterwards, so an index stays valid for its lifetime.
 */
#include "app/CardTemplateList.h"

#include "app/TemplateFile.h"
#include "app/WalletDocumentController.h"
#include "appkit/Alert.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CategoryObject.h"

#include <QJsonObject>

CardTemplateList& CardTemplateList::sharedTemplateList()
{
    // Declared before the list, which holds a reference to it: statics are destroyed in reverse
    // order, so the file object outlives the list.
    static TemplateFile templates;
    static CardTemplateList list(templates, [](const ErrorObject& error) {
        if (auto* controller = WalletDocumentController::shared())
            controller->presentError(error);
        else
            Alert::showAlertWithTitle(error.localizedDescription());
    });
    return list;
}

CardTemplateList::CardTemplateList(TemplateFile& templates, ErrorReporter reportError)
    : m_templates(templates), m_reportError(std::move(reportError))
{}

const QList<CardTemplate>& CardTemplateList::templateList()
{
    if (!m_built) {
        // Set before building, so a call that comes back in while the error is being presented
        // does not start a second build.
        m_built = true;
        if (!buildTemplateListFromTemplates())
            buildTemplateListFromCardDefinitions();
    }
    return m_list;
}

bool CardTemplateList::buildTemplateListFromTemplates()
{
    WalletError error;
    if (!m_templates.openTemplatesFile(&error)) {
        if (m_reportError)
            m_reportError(error);
        return false;
    }
    const uint32_t count = m_templates.templateCount();
    for (uint32_t index = 0; index < count; ++index) {
        CardTemplate entry(m_templates.templateNameAtIndex(index));
        entry.setCardType(m_templates.templateCardTypeAtIndex(index));
        entry.setIcon(m_templates.templateIconAtIndex(index));
        m_list.append(entry);
    }
    // New cards copy their template from the file: it must not stay locked by the list.
    m_templates.close();
    return true;
}

void CardTemplateList::buildTemplateListFromCardDefinitions()
{
    // A definition without a numeric CardID gives card type 0.
    for (const QJsonValue& entry : CardDefinitions::sharedDefinitions().cardTypeList())
        m_list.append(CardTemplate(uint32_t(entry.toObject().value("CardID").toInt())));
}

int CardTemplateList::findIndexOfTemplate(const CardTemplate& cardTemplate)
{
    const QList<CardTemplate>& list = templateList();
    for (qsizetype index = 0; index < list.size(); ++index)
        if (list[index].isEqual(cardTemplate))
            return int(index);
    const QString name = cardTemplate.cardTypeName();
    for (qsizetype index = 0; index < list.size(); ++index)
        if (list[index].cardTypeName() == name)
            return int(index);
    // No match looks the same as a match on the first entry, and for an empty list 0 is not a
    // usable index.
    return 0;
}

int CardTemplateList::defaultTemplateIndex(CategoryObject& category)
{
    const std::optional<CardTemplate> current = category.defaultTemplate();
    return current ? findIndexOfTemplate(*current) : 0;
}

void CardTemplateList::setDefaultTemplateIndex(CategoryObject& category, int index)
{
    category.setDefaultTemplate(templateList().at(index));
}
