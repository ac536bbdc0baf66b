#include "app/WalletWindow.h"

#include "app/MainMenu.h"
#include "app/UserPreferences.h"
#include "app/WalletDocument.h"
#include "app/services/CardUiService.h"
#include "app/services/NeighbourServices.h"
#include "cardui/widgets/TreeModelPaths.h"
#include "walletmodel/CategoryObject.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

namespace {

const QString kFrameKey = QStringLiteral("WalletDocumentFrame");
const QString kSplitterKey = QStringLiteral("MainSplitView");

WalletObject* objectAtPath(WalletDatabaseFile& wallet, const IndexPath& path)
{
    WalletObject* object = wallet.rootCategory().get();
    for (int row : path) {
        WalletObjectList* children = object ? object->children() : nullptr;
        if (!children || row < 0 || row >= children->size()) return nullptr;
        object = children->at(row).get();
    }
    return path.isEmpty() ? nullptr : object;
}

} // namespace

WalletWindow::WalletWindow(WalletDocument& document) : m_document(document)
{
    setObjectName("walletWindow");
    setWindowTitle(document.documentName());
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_splitter = new QSplitter(this);
    m_splitter->setObjectName("mainSplitView");
    m_tree = new QTreeView(m_splitter);
    m_tree->setObjectName("walletTree");
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(160);
    m_splitter->addWidget(m_tree);

    CardUiService* cardUi = NeighbourServices::cardUi();
    if (cardUi) m_cardPane = cardUi->makeCardPane(document);
    QWidget* column = m_cardPane ? m_cardPane->widget() : new QWidget;
    if (m_cardPane)
        connect(&document, &WalletDocument::selectionChanged, this,
                [this] { m_cardPane->showWalletObject(selectedObject()); });
    column->setObjectName("cardColumn");
    column->setMinimumWidth(445);
    m_splitter->addWidget(column);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    m_menu = new MainMenu(*this, &document);

    const QByteArray frame = UserPreferences::value(kFrameKey).toByteArray();
    if (frame.isEmpty() || !restoreGeometry(frame)) resize(900, 620);
    m_splitter->restoreState(UserPreferences::value(kSplitterKey).toByteArray());
}

WalletWindow::~WalletWindow() = default;

WalletObject* WalletWindow::selectedObject() const
{
    if (!m_tree->model() || !m_tree->selectionModel()) return nullptr;
    const QModelIndex current = m_tree->selectionModel()->currentIndex();
    if (!current.isValid() || !m_tree->selectionModel()->isSelected(current)) return nullptr;
    return objectAtPath(m_document.walletFile(), TreeModelPaths::indexPathOfNode(current));
}

bool WalletWindow::selectPath(const IndexPath& path)
{
    if (!m_tree->model()) return false;
    const QModelIndex index = TreeModelPaths::nodeAtIndexPath(*m_tree->model(), path);
    if (!index.isValid()) return false;
    if (m_tree->selectionModel()->currentIndex() == index && m_tree->selectionModel()->isSelected(index)) return true;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(index);
    return true;
}

void WalletWindow::clearSelection()
{
    if (m_tree->selectionModel()) m_tree->selectionModel()->clearSelection();
}

void WalletWindow::saveFrame()
{
    UserPreferences::setValue(kFrameKey, saveGeometry());
    UserPreferences::setValue(kSplitterKey, m_splitter->saveState());
}

void WalletWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_document.isClosed()) m_document.close();
}
