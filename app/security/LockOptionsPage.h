#pragma once
#include <QWidget>

#include <memory>

class WalletSecurityProxy;
namespace Ui {
class LockOptionsPage;
}

// The wallet's inactivity and failed-password locks. The page edits a copy of the settings; the
// window writes the copy back only on OK.
class LockOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit LockOptionsPage(QWidget* parent = nullptr);
    ~LockOptionsPage() override;

    void load(const WalletSecurityProxy& proxy);
    // Takes the page's values into the copy; false, with the first wrong field's error shown and
    // the focus in it, while a ticked lock's minutes or count lie outside 1 to 999.
    bool store(WalletSecurityProxy& proxy);
    void hideErrors();

signals:
    void okPressed();
    void cancelPressed();
    void defaultsPressed();

private:
    std::unique_ptr<Ui::LockOptionsPage> m_ui;
};
