#pragma once
#include "walletmodel/CardTemplate.h"

#include <QList>

#include <functional>

class CategoryObject;
class ErrorObject;
class TemplateFile;

// The card templates the user picks from when making a card: the templates file's, sorted by
// name, or, when that file cannot be used, one per built-in card type in the card definitions'
// order. Built on first use and kept for the run; a category names its default template by its
// place in this list.
class CardTemplateList {
public:
    // The one list of the run, over the default templates file; a failure is presented once.
    static CardTemplateList& sharedTemplateList();

    using ErrorReporter = std::function<void(const ErrorObject&)>;
    CardTemplateList(TemplateFile& templates, ErrorReporter reportError);

    const QList<CardTemplate>& templateList();
    // The place of an equal template, else of the first with the same card type name, else 0.
    int findIndexOfTemplate(const CardTemplate& cardTemplate);

    // The category's default template as a place in this list, and back (the index must lie
    // inside the list).
    int defaultTemplateIndex(CategoryObject& category);
    void setDefaultTemplateIndex(CategoryObject& category, int index);

private:
    bool buildTemplateListFromTemplates();
    void buildTemplateListFromCardDefinitions();

    TemplateFile& m_templates;
    ErrorReporter m_reportError;
    QList<CardTemplate> m_list;
    bool m_built = false;
};
