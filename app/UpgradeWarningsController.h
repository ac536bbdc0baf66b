#pragma once
#include <QStringList>

// Lists the cards that a format conversion could not carry over, in a modal window closed by OK.
class UpgradeWarningsController {
public:
    static void showUpgradeWarningPanelForDamagedCards(const QStringList& damagedCards);
};
