#pragma once
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class EditSyncLocation;
}
class QButtonGroup;
class QLineEdit;
class QWidget;

// The sheet that edits one location: the direction tab (four cells, ids 0 to 3) and the location
// tab (name; for folders the path with its Choose button). Leaving the location tab asks
// `locationTabCanClose`, and the sheet stays on that tab when it answers false; the sheet's own
// choice of tab in `prepare` is never checked.
class EditSyncLocationSheet : public QDialog {
    Q_OBJECT
public:
    explicit EditSyncLocationSheet(QWidget* parent = nullptr);
    ~EditSyncLocationSheet() override;

    // Shows the kind's 32-pixel picture, the direction texts (0 to 2) and the selected direction,
    // the name and the path; without a wallet the direction tab is taken out and the location tab
    // shown. `showPath` shows the path controls (folders).
    void prepare(const QPixmap& picture, const QStringList& directionTexts, int direction, bool withWallet,
                 bool showPath, const QString& name, const QString& path);
    // Puts a removed direction tab back at index 0.
    void restoreDirectionTab();

    int direction() const;
    bool hasDirectionTab() const;
    bool isPathVisible() const;
    QString name() const;
    QString path() const;
    QLineEdit& nameField();
    QLineEdit& pathField();
    void showLocationTab();

    std::function<bool()> locationTabCanClose;
    std::function<void()> chooseClicked;
    std::function<void()> okClicked;

private:
    void tabChanged(int index);

    std::unique_ptr<Ui::EditSyncLocation> m_ui;
    QButtonGroup* m_cells;
    QWidget* m_directionTab;
    QString m_directionTabTitle;
    QWidget* m_lastTab = nullptr;
    bool m_reverting = false;
};
