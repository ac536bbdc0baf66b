#pragma once
#include <QDialog>
#include <QPointer>

#include <memory>

class WalletDocument;
class WalletInfoModel;

namespace Ui {
class GetInfoController;
}

// Wallet > Get Info: the wallet's name, last change and six facts about its file. Double-clicking
// the Format row converts the file to the other supported format version.
class GetInfoController : public QDialog {
    Q_OBJECT
public:
    GetInfoController(WalletDocument& document, QWidget* parent);
    ~GetInfoController() override;

    // Refreshes the name and date, then shows the window.
    void showWindow();
    void updateWalletProperties();
    void doubleClickRow(int row);
    WalletInfoModel& model() const { return *m_model; }

private:
    QPointer<WalletDocument> m_document;
    std::unique_ptr<Ui::GetInfoController> m_ui;
    WalletInfoModel* m_model;
};
