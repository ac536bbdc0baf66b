#pragma once
#include "walletmodel/WalletDatabaseFile.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CheckFileController;
}

// The report of a wallet file's integrity walk: fourteen labelled values, each in the label
// named after its key with "Label" appended. Shown as a sheet of the wallet window.
class CheckFileController : public QDialog {
    Q_OBJECT
public:
    // Runs the check; shows the report, or the error on the parent and nothing else.
    static void showCheckFileWithParent(QWidget* parent, WalletDatabaseFile& wallet);

    CheckFileController(const IntegrityResults& results, QWidget* parent);
    ~CheckFileController() override;
    const IntegrityResults& integrityResults() const { return m_results; }

private:
    std::unique_ptr<Ui::CheckFileController> m_ui;
    IntegrityResults m_results;
};
