#pragma once
#include "base/qt/ObservationToken.h"

#include <QObject>

class InformationWindowsService;
class QPushButton;
class QStatusBar;
class QTabBar;
class QToolButton;
class QWidget;

// The wallet window's status bar: the navigation control centred under the left column, the card
// views' display-type control centred under the card column, and at the right end the notices
// (What's New while its page is due, the missing emergency password reset key card).
class WalletStatusBar : public QObject {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    // Fills the bar; the display-type control (none: the card views have none) goes under the
    // card column.
    WalletStatusBar(QStatusBar& bar, QWidget* displayTypeControl, InformationWindowsService& information);

    // 0 shows the tree, any other segment the recent cards.
    QTabBar& navigationControl() const { return *m_navigationControl; }
    // Where the containers live: they follow the columns as its size and the columns' change.
    QWidget* area() const { return m_area; }
    QWidget* leftContainer() const { return m_left; }
    QWidget* rightContainer() const { return m_right; }
    // The containers take their columns' x and width, in the bar's own coordinates, but end where
    // the area does: a notice at the bar's right end would otherwise cover their controls.
    void layoutContainers(const QWidget& window, const QWidget& leftColumn, bool leftShown, const QWidget& cardColumn);
    bool isShowingWhatsNewNotice() const;
    void setEPRNotificationVisible(bool visible);

signals:
    void eprNotificationPressed();

private:
    void makeWhatsNewNotice(QStatusBar& bar, InformationWindowsService& information);

    QTabBar* m_navigationControl;
    QWidget* m_area;
    QWidget* m_left;
    QWidget* m_right;
    QPushButton* m_eprNotificationButton;
    QToolButton* m_notificationButton = nullptr;
    ObservationToken m_whatsNewSeen;
};
