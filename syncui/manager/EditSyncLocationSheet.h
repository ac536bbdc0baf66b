#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class EditSyncLocation;
}
class QButtonGroup;
class QLineEdit;
class QWidget;
namespace syncui {
class SyncLocationChanges;
}

// The sheet that edits one location: the direction tab (four cells, ids 0 to 3) and the location
// tab (name; for folders the path with its Choose button). Leaving the location tab checks the
// name and the path, and the sheet stays on that tab when they fail; the sheet's own choice of tab
// is never checked. OK checks them too, and that a location turned on may sync.
class EditSyncLocationSheet : public QDialog {
    Q_OBJECT
public:
    explicit EditSyncLocationSheet(QWidget* parent = nullptr);
    ~EditSyncLocationSheet() override;

    // Runs the sheet modally on the link's location, its checks made by `changes`; without a wallet
    // only the location tab shows. Whether OK ended it.
    bool edit(const WalletTargetLink& link, syncui::SyncLocationChanges& changes, bool withWallet);

    int direction() const;
    bool hasDirectionTab() const;
    bool isPathVisible() const;
    QString name() const;
    QString path() const;
    QLineEdit& nameField();
    QLineEdit& pathField();
    void showLocationTab();

private:
    // Shows the kind's 32-pixel picture, the direction texts (0 to 2) and the selected direction,
    // the name and the path; without a wallet the direction tab is taken out and the location tab
    // shown. `showPath` shows the path controls (folders).
    void prepare(const QPixmap& picture, const QStringList& directionTexts, int direction, bool withWallet,
                 bool showPath, const QString& name, const QString& path);
    // Puts a removed direction tab back at index 0.
    void restoreDirectionTab();
    void tabChanged(int index);
    // The path and name checks; a failure is shown and focuses the field.
    bool fieldsPass();
    void pressedOk();

    // The link being edited and the checks, while the sheet runs.
    const WalletTargetLink* m_link = nullptr;
    syncui::SyncLocationChanges* m_changes = nullptr;

    std::unique_ptr<Ui::EditSyncLocation> m_ui;
    QButtonGroup* m_cells;
    QWidget* m_directionTab;
    QString m_directionTabTitle;
    QWidget* m_lastTab = nullptr;
    bool m_reverting = false;
};
