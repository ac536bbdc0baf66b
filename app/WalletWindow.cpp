#include "app/WalletWindow.h"

#include "app/MainMenu.h"
#include "app/UserPreferences.h"
#include "app/WalletDocument.h"
#include "app/WalletTreeRowPicture.h"
#include "app/search/SearchController.h"
#include "app/services/CardUiService.h"
#include "app/services/NeighbourServices.h"
#include "cardui/widgets/ImageAndTextDelegate.h"
#include "cardui/widgets/TreeModelPaths.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletTreeModel.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>

namespace {

const QString kFrameKey = QStringLiteral("WalletDocumentFrame");
const QString kSplitterKey = QStringLiteral("MainSplitView");

uint64_t objectIdOf(const QModelIndex& index) { return index.data(WalletTreeModel::ObjectIdRole).toULongLong(); }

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
    m_model = new WalletTreeModel(document.walletFile(), this);
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new ImageAndTextDelegate(
        [this](const QModelIndex& index) {
            WalletObject* object = m_model->objectAt(index);
            return object ? walletTreeRowPicture(*object) : QImage();
        },
        m_tree));
    // An empty selection selects nothing in the document too.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, &document, [this, &document] {
        if (!m_tree->selectionModel()->hasSelection())
            m_tree->selectionModel()->clearCurrentIndex();
        emit document.selectionChanged();
    });
    m_search = new SearchController(document, *m_tree, this);
    m_splitter->addWidget(m_search->leftColumn());

    CardUiService* cardUi = NeighbourServices::cardUi();
    if (cardUi)
        m_cardPane = cardUi->makeCardPane(document);
    QWidget* column = m_cardPane ? m_cardPane->widget() : new QWidget;
    if (m_cardPane)
        connect(&document, &WalletDocument::selectionChanged, this,
                [this] { m_cardPane->showWalletObject(selectedObject()); });
    if (QWidget* control = m_cardPane ? m_cardPane->statusBarWidget() : nullptr)
        statusBar()->addPermanentWidget(control);
    column->setObjectName("cardColumn");
    column->setMinimumWidth(445);
    m_splitter->addWidget(column);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    m_menu = new MainMenu(*this, &document);

    const QByteArray frame = UserPreferences::value(kFrameKey).toByteArray();
    if (frame.isEmpty() || !restoreGeometry(frame))
        resize(900, 620);
    m_splitter->restoreState(UserPreferences::value(kSplitterKey).toByteArray());
}

WalletWindow::~WalletWindow() = default;

WalletObject* WalletWindow::selectedObject() const
{
    const QModelIndex current = m_tree->selectionModel()->currentIndex();
    if (!current.isValid() || !m_tree->selectionModel()->isSelected(current))
        return nullptr;
    return m_model->objectAt(current);
}

bool WalletWindow::selectPath(const IndexPath& path)
{
    const QModelIndex index = TreeModelPaths::nodeAtIndexPath(*m_model, path);
    if (!index.isValid())
        return false;
    if (m_tree->selectionModel()->currentIndex() == index && m_tree->selectionModel()->isSelected(index))
        return true;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(index);
    return true;
}

void WalletWindow::clearSelection()
{
    if (m_tree->selectionModel())
        m_tree->selectionModel()->clearSelection();
}

QModelIndex WalletWindow::nodeForItem(const WalletObject& object) const
{
    for (QModelIndex row = m_model->index(0, 0); row.isValid(); row = m_tree->indexBelow(row))
        if (objectIdOf(row) == object.objectid())
            return row;
    return QModelIndex();
}

bool WalletWindow::itemIsExpanded(const WalletObject& object) const
{
    const QModelIndex node = nodeForItem(object);
    return node.isValid() && m_tree->isExpanded(node);
}

void WalletWindow::objectAppearanceChanged(uint64_t objectId)
{
    m_model->objectAppearanceChanged(objectId);
    if (m_cardPane)
        m_cardPane->objectAppearanceChanged(objectId);
}

void WalletWindow::keepTreeState()
{
    m_keptExpanded.clear();
    for (QModelIndex row = m_model->index(0, 0); row.isValid(); row = m_tree->indexBelow(row))
        if (m_tree->isExpanded(row))
            m_keptExpanded.insert(objectIdOf(row));
    WalletObject* selected = selectedObject();
    m_keptSelection = selected ? selected->objectid() : 0;
}

void WalletWindow::restoreTreeState()
{
    for (uint64_t id : std::as_const(m_keptExpanded)) {
        const QModelIndex index = m_model->indexOfObject(id);
        if (index.isValid())
            m_tree->expand(index);
    }
    if (m_keptSelection)
        m_document.selectObject(m_keptSelection);
    m_keptExpanded.clear();
    m_keptSelection = 0;
}

void WalletWindow::saveFrame()
{
    UserPreferences::setValue(kFrameKey, saveGeometry());
    UserPreferences::setValue(kSplitterKey, m_splitter->saveState());
}

void WalletWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_document.isClosed())
        m_document.close();
}
