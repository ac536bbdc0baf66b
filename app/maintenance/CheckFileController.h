#pragma once
#include "walletmodel/WalletDatabaseFile.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CheckFileController;
}

// The report of a wallet file's check: the integrity walk's labelled values, each in the label
// named after its key with "Label" appended, and the cards the file stores under one id, with the
// repair that gives all of them but one an id of their own. Shown as a sheet of the wallet window.
class CheckFileController : public QDialog {
    Q_OBJECT
public:
    // Runs the check; shows the report, or the error on the parent and nothing else.
    static void showCheckFileWithParent(QWidget* parent, WalletDatabaseFile& wallet);

    CheckFileController(WalletDatabaseFile& wallet, const IntegrityResults& results, QWidget* parent);
    ~CheckFileController() override;
    WalletDatabaseFile& walletFile() const { return m_wallet; }
    const IntegrityResults& integrityResults() const { return m_results; }

private:
    void showResults();
    // Gives the later cards of each shared id their own ids and checks the file again.
    void repairRepeatedCardIds();

    std::unique_ptr<Ui::CheckFileController> m_ui;
    WalletDatabaseFile& m_wallet;
    IntegrityResults m_results;
};
