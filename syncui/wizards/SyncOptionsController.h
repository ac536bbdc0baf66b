#pragma once
#include <QObject>

#include <memory>

namespace Ui {
class SyncOptions;
}
class QButtonGroup;
class QDialog;
class QWidget;

// The sync options sheet: sync the cloud and the other locations at start and at quit, and when to
// ask before a sync ("SyncConfirm": 1 always, 0 never, 2 only for several wallets). OK saves the five
// preferences and ends the sheet with 0; Cancel saves nothing and ends it with 1; Reset shows the
// defaults without saving them.
class SyncOptionsController : public QObject {
    Q_OBJECT
public:
    explicit SyncOptionsController(QObject* parent = nullptr);
    ~SyncOptionsController() override;

    // Runs the sheet on the parent window and answers its return code.
    int showSyncOptionsWindow(QWidget* parent);

private:
    void initializeSyncOptions();
    void saveSyncOptions();
    void pressedResetButton();

    QDialog* m_window = nullptr;
    std::unique_ptr<Ui::SyncOptions> m_ui;
    QButtonGroup* m_confirmMatrix = nullptr;
};
