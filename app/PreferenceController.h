#pragma once
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class WalletFormatController;

// The preferences window: the General tab and the Backups tab, each control bound to its
// preference and written at once. The wallet-format button shows only when the window is opened
// with Alt held (Option on the original keyboard), or once Alt is pressed in the open window.
class PreferenceController : public QDialog {
    Q_OBJECT
public:
    explicit PreferenceController(QWidget* parent = nullptr);
    ~PreferenceController() override;

    // Shows the window, the format button only while Alt is held at that moment.
    void showWindow();
    void openGeneralTab();
    void openBackupsTab();
    void pressedDoneButton();
    void pressedWalletFormatButton();
    void openBackupFolder();
    WalletFormatController* walletFormatController() const { return m_walletFormatController; }

    // Which modifier keys are held now; tests hold Alt through it. Null restores Qt's query.
    using ModifierQuery = std::function<Qt::KeyboardModifiers()>;
    static void setModifierQuery(ModifierQuery query);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildGeneralTab();
    QWidget* buildBackupsTab();

    QTabWidget* m_tabs;
    QLabel* m_backupPath;
    QPushButton* m_walletFormatButton;
    WalletFormatController* m_walletFormatController = nullptr;
};
