/*
 * Holds the program's own alerts, file panels, modal dialogs, clock and URL opener, and the slots
 * through which AppSeams hands them out. Callers such as FilePanel::run ask AppSeams on every use,
 * so a newly installed object takes effect at the next call. A slot does not own what is
 * installed: the installer must keep it alive until it is replaced or reset with null. The slots
 * have no lock.
 */
#include "appkit/AppSeams.h"

#include "appkit/OpenSavePanelDelegate.h"
#include "base/gui/OpenUrlInBrowser.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QPushButton>

#include <ctime>

namespace {

class MessageBoxAlerts : public AlertRunner {
public:
    int runModal(const Alert& alert) override
    {
        QMessageBox box(alert.parentWindow);
        if (alert.parentWindow)
            box.setWindowModality(Qt::WindowModal);
        // The list keeps the order of alert.buttons, so a position in it translates directly into
        // the answer.
        const QList<QAbstractButton*> buttons = fill(box, alert);
        box.exec();
        const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
        // When the clicked button is not in the list, the last button counts as the answer: with
        // two buttons, 1000 + 2 - 1 = 1001, the same as "Cancel".
        return Alert::firstButtonReturn + (index < 0 ? static_cast<int>(buttons.size()) - 1 : index);
    }
    void showModeless(const Alert& alert) override
    {
        // On the heap, because the call returns while the box is still open; WA_DeleteOnClose
        // frees it when it closes.
        auto* box = new QMessageBox(alert.parentWindow);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        fill(*box, alert);
        box->show();
        box->raise();
        box->activateWindow();
    }

private:
    static QList<QAbstractButton*> fill(QMessageBox& box, const Alert& alert)
    {
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        QList<QAbstractButton*> buttons;
        // The roles may make the platform lay the buttons out in another order, which is why the
        // answer comes from this list and not from the place on screen.
        for (const QString& title : alert.buttons)
            buttons << box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (!buttons.isEmpty())
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
        return buttons;
    }
};

// A non-native dialog, so that the panel's delegate and validation can refuse the choice and keep
// the panel open.
class ValidatingFileDialog : public QFileDialog {
public:
    // Keeps a reference, so the panel must outlive the dialog. In DialogFilePanels::run it does:
    // the dialog is local there.
    explicit ValidatingFileDialog(const FilePanel& panel)
        : QFileDialog(panel.parentWindow, panel.title, panel.directory), m_panel(panel)
    {}

    void accept() override
    {
        const QStringList files = selectedFiles();
        // Returning without the base call leaves the dialog open for another choice. Checking the
        // first file is enough, as the file modes set in run() select one entry.
        if (!files.isEmpty() && !m_panel.accepts(files.first()))
            return;
        QFileDialog::accept();
    }

private:
    const FilePanel& m_panel;
};

// Greys out, and makes unselectable, the locations the panel's delegate does not enable.
class EnabledByDelegate : public QIdentityProxyModel {
public:
    EnabledByDelegate(const OpenSavePanelDelegate& delegate, QObject* parent)
        : QIdentityProxyModel(parent), m_delegate(delegate)
    {}

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // The index belongs to this proxy and must be mapped to the source before the file model
        // can give its path. Without a file model or a valid index, the flags stay as they are.
        if (!files || !index.isValid() || m_delegate.panelShouldEnableUrl(files->filePath(mapToSource(index))))
            return flags;
        return flags & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }

private:
    const OpenSavePanelDelegate& m_delegate;
};

class DialogFilePanels : public FilePanelRunner {
public:
    QString run(const FilePanel& panel) override
    {
        ValidatingFileDialog dialog(panel);
        // Set before the other properties, as Qt asks. The accept() override, the proxy model and
        // the grid layout used below need Qt's own dialog, not the platform's.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The option is the negative of the panel's flag.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !panel.confirmOverwrite);
        if (panel.delegate)
            dialog.setProxyModel(new EnabledByDelegate(*panel.delegate, &dialog));
        const bool save = panel.kind == FilePanel::Kind::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Folders are picked only when files are not allowed. Otherwise saving takes names that do
        // not exist yet, and opening only existing files.
        if (panel.canChooseDirectories && !panel.canChooseFiles)
            dialog.setFileMode(QFileDialog::Directory);
        else
            dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!panel.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, panel.prompt);
        if (!panel.nameFieldLabel.isEmpty())
            dialog.setLabelText(QFileDialog::FileName, panel.nameFieldLabel);
        // Types "wlt" and "txt" become the single filter "*.wlt *.txt".
        QStringList patterns;
        for (const QString& type : panel.allowedFileTypes)
            patterns << QStringLiteral("*.") + type;
        if (!patterns.isEmpty())
            dialog.setNameFilter(patterns.join(u' '));
        // A name typed without an extension gets the first allowed type: "Home" is saved as
        // "Home.wlt" when "wlt" comes first.
        if (save && !panel.allowedFileTypes.isEmpty())
            dialog.setDefaultSuffix(panel.allowedFileTypes.first());
        if (!panel.fileName.isEmpty())
            dialog.selectFile(panel.fileName);
        if (panel.parentWindow)
            dialog.setWindowModality(Qt::WindowModal);
        // Adds the accessory as a new last row across all columns. The cast yields null for any
        // other kind of layout, and the accessory is then left out.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && panel.accessoryView)
            grid->addWidget(panel.accessoryView, grid->rowCount(), 0, 1, grid->columnCount());
        const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        // The accessory belongs to the caller, not to the dialog that ends here.
        if (panel.accessoryView)
            panel.accessoryView->setParent(nullptr);
        // Null tells the caller that nothing was chosen.
        return accepted ? dialog.selectedFiles().first() : QString();
    }
};

class ExecModalRunner : public ModalRunner {
public:
    bool runModal(QDialog& dialog) override { return dialog.exec() == QDialog::Accepted; }
};

class SystemClock : public AppClock {
public:
    int64_t now() override { return static_cast<int64_t>(::time(nullptr)); }
};

class DesktopUrlOpener : public UrlOpener {
public:
    // Web addresses through a private page: none shows on a command line (OpenUrlInBrowser).
    bool openUrl(const QUrl& url) override { return openUrlInBrowser(url.toString(QUrl::FullyEncoded).toStdWString()); }
};

// Pairs an installable pointer with a default. The default is a static local, built at the first
// get() even if something is installed, and it lives until the program ends.
template <typename Seam, typename Default>
struct Slot {
    Seam* installed = nullptr;
    Seam& get()
    {
        static Default fallback;
        return installed ? *installed : fallback;
    }
};

// Each slot has its own Default type, and so its own fallback object. The pointers start out null.
Slot<AlertRunner, MessageBoxAlerts> alertSlot;
Slot<FilePanelRunner, DialogFilePanels> panelSlot;
Slot<ModalRunner, ExecModalRunner> modalSlot;
Slot<AppClock, SystemClock> clockSlot;
Slot<UrlOpener, DesktopUrlOpener> openerSlot;

} // namespace

QString FilePanel::run() const { return AppSeams::filePanels().run(*this); }

AlertRunner& AppSeams::alerts() { return alertSlot.get(); }
FilePanelRunner& AppSeams::filePanels() { return panelSlot.get(); }
ModalRunner& AppSeams::modalRunner() { return modalSlot.get(); }
AppClock& AppSeams::clock() { return clockSlot.get(); }
UrlOpener& AppSeams::urlOpener() { return openerSlot.get(); }
void AppSeams::setAlerts(AlertRunner* runner) { alertSlot.installed = runner; }
void AppSeams::setFilePanels(FilePanelRunner* runner) { panelSlot.installed = runner; }
void AppSeams::setModalRunner(ModalRunner* runner) { modalSlot.installed = runner; }
void AppSeams::setClock(AppClock* clock) { clockSlot.installed = clock; }
void AppSeams::setUrlOpener(UrlOpener* opener) { openerSlot.installed = opener; }
