/*
 * The start window: it lists the recent wallets and lets the user open one, browse for another,
 * make a new one or quit. reloadRecentWallets fills m_recentDocumentUrls and m_table together, so
 * a row number is an index into both. Opening a listed or browsed wallet closes the window first
 * and then goes through openURL, which leaves failures to the document controller. Quitting is
 * queued on the event loop instead of running inside a handler.
 */
#include "app/LaunchWalletController.h"

#include "app/AppController.h"
#include "app/WalletDocumentController.h"
#include "appkit/Alert.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"
#include "appkit/KestrinError.h"
#include "appkit/services/SyncWindowsService.h"
#include "appkit/widgets/ImageAndSubtitleDelegate.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The button is made without a parent; it gets the window as its parent, and owner, through the
// layout it is added to.
QPushButton* addButton(QBoxLayout& layout, const QString& title, const char* name)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    // Return never presses the button that has the focus (the one clicked last, or the next one
    // once that hides): the window passes it to its default button.
    button->setAutoDefault(false);
    layout.addWidget(button);
    return button;
}

} // namespace

// The link's handler keeps a reference to syncWindows, so that service has to outlive this window.
LaunchWalletController::LaunchWalletController(WalletDocumentController& controller, SyncWindowsService& syncWindows)
    : m_controller(controller), m_openSaveDelegate(syncWindows)
{
    setObjectName("launchWindow");
    setWindowTitle(tr("Kestrin"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("Recent Wallets"));
    heading->setObjectName("recentWalletsLabel");
    layout->addWidget(heading);
    m_table = new QListWidget;
    m_table->setObjectName("recentWalletsTable");
    m_table->setItemDelegate(new ImageAndSubtitleDelegate(m_table));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setIconSize(QSize(30, 30));
    layout->addWidget(m_table, 1);

    m_cloudWalletLink = new QLabel(tr("Wallets kept by a cloud service? Read about <a href=\"https://www.velmo.example/"
                                      "cloud-wallets\">cloud wallets</a>."));
    m_cloudWalletLink->setObjectName("cloudWalletLink");
    m_cloudWalletLink->setTextFormat(Qt::RichText);
    // The link is never opened by the system: it explains cloud wallets in our own window.
    m_cloudWalletLink->setOpenExternalLinks(false);
    m_cloudWalletLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(m_cloudWalletLink, &QLabel::linkActivated, this,
            [&syncWindows] { syncWindows.showCloudWalletInfoWindow(); });
    layout->addWidget(m_cloudWalletLink);

    auto* footer = new QHBoxLayout;
    QPushButton* syncManager = addButton(*footer, tr("Sync Manager\u2026"), "syncManagerButton");
    // The stretch keeps Sync Manager at the left edge and pushes the other buttons to the right.
    footer->addStretch(1);
    m_newWalletButton = addButton(*footer, tr("New Wallet…"), "newWalletButton");
    QPushButton* quit = addButton(*footer, tr("Quit"), "quitButton");
    QPushButton* browse = addButton(*footer, tr("Open Other\u2026"), "browseButton");
    m_openButton = addButton(*footer, tr("Open"), "openButton");
    layout->addLayout(footer);

    connect(m_openButton, &QPushButton::clicked, this, &LaunchWalletController::openSelectedWallet);
    connect(browse, &QPushButton::clicked, this, &LaunchWalletController::browseForWallet);
    connect(m_newWalletButton, &QPushButton::clicked, this, &LaunchWalletController::createNewWallet);
    connect(quit, &QPushButton::clicked, this, &LaunchWalletController::quit);
    // The window has no menu bar: the Quit shortcut is its own. Ctrl+Q whatever the desktop's key
    // scheme, some of which bind no key to Quit.
    auto* quitAction = new QAction(tr("Quit Kestrin"), this);
    quitAction->setObjectName("launchQuitAction");
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(quitAction);
    connect(quitAction, &QAction::triggered, this, &LaunchWalletController::quit);
    // The application object is looked up at each click, and a click without one does nothing.
    connect(syncManager, &QPushButton::clicked, this, [] {
        if (AppController* app = AppController::shared())
            app->showSyncManager(nullptr);
    });
    connect(m_table, &QListWidget::itemDoubleClicked, this, [this] { openSelectedRecentWallet(); });
    resize(480, 380);
}

void LaunchWalletController::showLaunchWalletWindow()
{
    // The list is refilled before the first row is selected, because the refill clears the table.
    // Selecting row 0 also overrides the row that the reload restored, so each showing starts at
    // the top of the list.
    reloadRecentWallets();
    if (m_table->count() > 0)
        m_table->setCurrentRow(0);
    const bool listed = m_table->count() > 0;
    m_newWalletButton->setHidden(listed);
    // Return opens the selected wallet; with none listed it makes a new one.
    m_openButton->setDefault(listed);
    // Both flags are set each time: in a window that is not a QDialog, marking one button as
    // default does not unmark the other, and keyPressEvent presses the first usable one.
    m_newWalletButton->setDefault(!listed);
    m_table->setFocus();
    show();
    raise();
    activateWindow();
}

void LaunchWalletController::quit()
{
    // Quitting closes this window: it runs once the button's or the shortcut's handler is done.
    if (AppController* app = AppController::shared())
        QTimer::singleShot(0, app, &AppController::terminate);
}

// A close is spontaneous when it comes from the window system. The close() calls in this class are
// not, which matters because they run before the wallet is open: with no document yet, they would
// otherwise end the program.
void LaunchWalletController::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Closed by the user with no wallet open: nothing is left to show.
    if (event->spontaneous() && m_controller.documents().isEmpty()) {
        if (AppController* app = AppController::shared())
            QTimer::singleShot(0, app, &AppController::terminate);
    }
}

void LaunchWalletController::keyPressEvent(QKeyEvent* event)
{
    // A plain window has no default button of its own: Return and Enter press the one marked
    // default, wherever the focus is (the list and the buttons pass them on).
    const int key = event->key();
    // Key_Return is the main key and Key_Enter the one on the keypad. If no default button is
    // visible and enabled, the key goes on to QWidget like the others.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        for (QPushButton* button : {m_openButton, m_newWalletButton})
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
    }
    QWidget::keyPressEvent(event);
}

// Coming back to the window refreshes the list, so changes made to the recent wallets meanwhile
// appear. The event still goes to QWidget for its normal handling.
bool LaunchWalletController::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        reloadRecentWallets();
    return QWidget::event(event);
}

void LaunchWalletController::reloadRecentWallets()
{
    // Clearing the table loses the selection, so the row number is kept and set again if it still
    // exists: with row 2 selected and two wallets left, it is not restored.
    const int selected = m_table->currentRow();
    m_recentDocumentUrls = m_controller.recentDocumentURLs();
    m_table->clear();
    const QIcon walletIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QUrl& url : m_recentDocumentUrls) {
        const QFileInfo file(url.toLocalFile());
        auto* item = new QListWidgetItem(walletIcon, file.completeBaseName());
        // The folder as subtitle tells apart wallets that have the same file name.
        item->setData(ImageAndSubtitleDelegate::subtitleRole, file.path());
        m_table->addItem(item);
    }
    if (selected >= 0 && selected < m_table->count())
        m_table->setCurrentRow(selected);
}

// With no row selected the Open button does nothing, whereas openSelectedRecentWallet would show
// an alert.
void LaunchWalletController::openSelectedWallet()
{
    if (m_table->currentRow() >= 0)
        openSelectedRecentWallet();
}

void LaunchWalletController::openSelectedRecentWallet()
{
    const int row = m_table->currentRow();
    // QList::at needs a valid index, so the row is checked against the list it is about to read.
    if (m_recentDocumentUrls.isEmpty() || row < 0 || row >= m_recentDocumentUrls.size()) {
        Alert::showAlertWithTitle(tr("Cannot Open Wallet"),
                                  tr("The wallet cannot be opened possibly because the file no longer exists."));
        return;
    }
    // A copy, not a reference: a reload replaces m_recentDocumentUrls, and the URL is still needed
    // after the window has closed.
    const QUrl url = m_recentDocumentUrls.at(row);
    // Tested before closing, so after the alert the window is still there for another choice.
    if (!QFileInfo::exists(url.toLocalFile())) {
        Alert::showAlertWithTitle(
            tr("Cannot Open Wallet"),
            tr("The wallet %1 cannot be opened because the file no longer exists.").arg(url.toLocalFile()));
        return;
    }
    close();
    openURL(url);
}

void LaunchWalletController::browseForWallet()
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.prompt = tr("Open");
    panel.directory = FolderUtilities::DocumentsFolder();
    panel.parentWindow = this;
    panel.delegate = openSaveDelegate();
    const QString path = panel.run();
    // A cancelled panel leaves the start window open.
    if (path.isNull())
        return;
    close();
    openURL(QUrl::fromLocalFile(path));
}

void LaunchWalletController::createNewWallet()
{
    // Here and in the open methods, members are used after close(), so this window must not be set
    // to delete itself on closing.
    close();
    m_controller.newDocument(this);
}

void LaunchWalletController::openURL(const QUrl& url)
{
    // The callback holds the document controller and not this window, so it does not depend on the
    // window still existing when the result arrives. A cancelled opening is not shown as an error.
    m_controller.openDocumentWithContentsOfURL(
        url, true,
        [controller = &m_controller](WalletDocument* document, bool, const std::optional<ErrorObject>& error) {
            if (!document && error && !CocoaErrors::isUserCancelled(*error))
                controller->presentError(*error);
        });
}
