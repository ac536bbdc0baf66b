#include "app/maintenance/CheckFileController.h"
#include "appkit/Alert.h"

#include "ui_CheckFileController.h"

namespace {

// Booleans as the words "YES" and "NO", counts in decimal.
QString shownValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    return QString::number(value.toLongLong());
}

} // namespace

void CheckFileController::showCheckFileWithParent(QWidget* parent, WalletDatabaseFile& wallet)
{
    IntegrityResults results;
    WalletError error;
    if (!wallet.checkIntegrity(&results, &error)) {
        Alert::presentError(error, parent);
        return;
    }
    auto* report = new CheckFileController(results, parent);
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setWindowModality(Qt::WindowModal);
    report->open();
}

CheckFileController::CheckFileController(const IntegrityResults& results, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CheckFileController>()), m_results(results)
{
    m_ui->setupUi(this);
    for (const auto& [key, value] : m_results)
        if (auto* label = findChild<QLabel*>(key + QStringLiteral("Label")))
            label->setText(shownValue(value));
    connect(m_ui->doneButton, &QPushButton::clicked, this, &QDialog::accept);
}

CheckFileController::~CheckFileController() = default;
