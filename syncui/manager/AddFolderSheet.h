#pragma once
#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class AddFolderSheet;
}
namespace syncui {
class SyncLocationChanges;
}

// The sheet that adds a folder location: its name and path, with Choose for the path. OK ends the
// sheet only when the path and the name pass the set-up's checks.
class AddFolderSheet : public QDialog {
    Q_OBJECT
public:
    explicit AddFolderSheet(QWidget* parent = nullptr);
    ~AddFolderSheet() override;

    // Runs the sheet modally with empty fields, its checks made by `changes`; whether OK ended it.
    bool run(syncui::SyncLocationChanges& changes);
    QString name() const;
    QString path() const;

private:
    void pressedOk();

    std::unique_ptr<Ui::AddFolderSheet> m_ui;
    // The checks, while the sheet runs.
    syncui::SyncLocationChanges* m_changes = nullptr;
};

namespace syncui {

class LocationAdding;

// The folders' button of the Add page: the folder sheet (made once for the window it shows on), then
// the folder saved with the manager's wallet, or the choice among the wallets it holds.
void addFolderLocation(LocationAdding& manager);

} // namespace syncui
