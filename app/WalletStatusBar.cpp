/*
 * Fills the wallet window's status bar and keeps two containers in it lined up with the window's
 * columns. The constructor makes one stretching area holding both containers, centres a control in
 * each, and adds the notice buttons to the bar's permanent side. No layout manages the containers
 * themselves, so the owner has to call layoutContainers whenever a column or the area moves or
 * changes size. Each notice has its own rule: one follows setEPRNotificationVisible, the other
 * hides once the What's New page is reported shown.
 */
#include "app/WalletStatusBar.h"

#include "app/AppController.h"
#include "appkit/services/InformationWindowsService.h"
#include "base/qt/NotificationCenter.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace {

// A container that keeps its one control centred.
QWidget* centringContainer(QWidget* parent, const char* name)
{
    auto* container = new QWidget(parent);
    container->setObjectName(name);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addStretch(1);
    return container;
}

void centre(QWidget* container, QWidget* control)
{
    // Index 1 lies between the two equal stretches from centringContainer, which is what keeps the
    // control in the middle. The cast relies on the layout made there.
    static_cast<QHBoxLayout*>(container->layout())->insertWidget(1, control);
}

} // namespace

WalletStatusBar::WalletStatusBar(QStatusBar& bar, QWidget* displayTypeControl, InformationWindowsService& information)
    : QObject(&bar), m_navigationControl(new QTabBar)
{
    m_navigationControl->setObjectName("navigationSegmentControl");
    m_navigationControl->addTab(tr("Wallet"));
    m_navigationControl->addTab(tr("Recent Cards"));
    bar.setFixedHeight(kHeight);
    m_area = new QWidget(&bar);
    m_area->setObjectName("statusBarArea");
    bar.addWidget(m_area, 1);
    m_left = centringContainer(m_area, "statusBarLeftContainerView");
    m_right = centringContainer(m_area, "statusBarRightContainerView");
    centre(m_left, m_navigationControl);
    if (displayTypeControl)
        centre(m_right, displayTypeControl);
    m_eprNotificationButton = new QPushButton(tr("Create an Emergency Password Reset Key Card"), &bar);
    m_eprNotificationButton->setObjectName("eprNotificationButton");
    m_eprNotificationButton->hide();
    bar.addPermanentWidget(m_eprNotificationButton);
    connect(m_eprNotificationButton, &QPushButton::clicked, this, &WalletStatusBar::eprNotificationPressed);
    makeWhatsNewNotice(bar, information);
}

void WalletStatusBar::makeWhatsNewNotice(QStatusBar& bar, InformationWindowsService& information)
{
    m_notificationButton = new QToolButton(&bar);
    m_notificationButton->setObjectName("notificationButton");
    m_notificationButton->setText(tr("What's New"));
    m_notificationButton->setToolTip(tr("See what is new in this version of Kestrin"));
    bar.addPermanentWidget(m_notificationButton);
    connect(m_notificationButton, &QToolButton::clicked, this, [] {
        if (AppController* app = AppController::shared())
            app->showWhatsNew();
    });
    const bool due = information.showNotification();
    m_notificationButton->setVisible(due);
    if (!due)
        return;
    // Observed only while the notice is due. The first notification hides the button and replaces
    // the token with an empty one.
    m_whatsNewSeen = NotificationCenter::defaultCenter().addObserver(InformationWindowsService::didShowWhatsNew,
                                                                     nullptr, [this](const Notification&) {
                                                                         m_notificationButton->hide();
                                                                         m_whatsNewSeen = ObservationToken();
                                                                     });
}

// Asks whether the button itself was hidden, so the answer doesn't depend on the window being on
// screen.
bool WalletStatusBar::isShowingWhatsNewNotice() const { return !m_notificationButton->isHidden(); }

void WalletStatusBar::setEPRNotificationVisible(bool visible) { m_eprNotificationButton->setVisible(visible); }

void WalletStatusBar::layoutContainers(const QWidget& window, const QWidget& leftColumn, bool leftShown,
                                       const QWidget& cardColumn)
{
    // A column that isn't shown is never measured, because mapTo needs the window among the
    // column's ancestors.
    const auto place = [&](QWidget* container, const QWidget& column, bool shown) {
        container->setVisible(shown);
        if (!shown)
            return;
        // Subtracting two window positions gives the column's x inside the area. For a column at
        // 250 that is 450 wide, an area at 0 that is 600 wide leaves min(450, 350) = 350; a column
        // starting past the area's end gets 0, not a negative width.
        const int x = column.mapTo(&window, QPoint(0, 0)).x() - m_area->mapTo(&window, QPoint(0, 0)).x();
        const int width = std::max(0, std::min(column.width(), m_area->width() - x));
        container->setGeometry(x, 0, width, m_area->height());
    };
    place(m_left, leftColumn, leftShown);
    place(m_right, cardColumn, true);
}
