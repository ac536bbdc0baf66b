/*
 * Checks a wallet file and reports on it in a window-modal dialog that deletes itself when closed.
 * The dialog holds a reference to the wallet and a copy of the check's results. Drawing the report
 * fills the labels from that copy but asks the wallet anew which cards share an id. The repair
 * ends in the same drawing step, so its effect shows at once.
 */
#include "app/maintenance/CheckFileController.h"
#include "appkit/Alert.h"

#include "ui_CheckFileController.h"

#include <QCoreApplication>

namespace {

// Booleans as the words "YES" and "NO", counts in decimal.
QString shownValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    return QString::number(value.toLongLong());
}

// The free functions here have no QObject::tr of their own; the context matches the class name, so
// their texts sit with the dialog's.
QString tr(const char* text) { return QCoreApplication::translate("CheckFileController", text); }

// "“Alpha” and “Beta”", "“A”, “B” and “C”".
QString quotedNames(const QStringList& names)
{
    // Needs at least one name, as takeLast on an empty list is not allowed. For A, B and C, the
    // last is taken off, A and B are joined by a comma, and "and" links the two parts.
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("\u201C%1\u201D").arg(name);
    const QString last = quoted.takeLast();
    // Both values go into one arg call, so a card name that contains "%2" is not taken for a
    // placeholder.
    return quoted.isEmpty() ? last : tr("%1 and %2").arg(quoted.join(QStringLiteral(", ")), last);
}

// One line per shared id, and what the repair does.
QString sharedIdsText(const QList<QStringList>& groups)
{
    QStringList lines;
    for (const QStringList& names : groups)
        lines << tr("%1 share one card id.").arg(quotedNames(names));
    lines << tr("Kestrin keeps these cards apart while the wallet is open, but a sync cannot tell them apart. "
                "Give Each Card Its Own Id lets one of them keep the id and gives each other card a new one.");
    return lines.join(QLatin1Char('\n'));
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
    auto* report = new CheckFileController(wallet, results, parent);
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setWindowModality(Qt::WindowModal);
    report->open();
}

CheckFileController::CheckFileController(WalletDatabaseFile& wallet, const IntegrityResults& results, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CheckFileController>()), m_wallet(wallet), m_results(results)
{
    m_ui->setupUi(this);
    showResults();
    connect(m_ui->doneButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->repairButton, &QPushButton::clicked, this, &CheckFileController::repairRepeatedCardIds);
}

CheckFileController::~CheckFileController() = default;

void CheckFileController::showResults()
{
    // Labels are found by object name: a key without a matching label is skipped, so renaming a
    // label in the form silently drops its value.
    for (const auto& [key, value] : m_results)
        if (auto* label = findChild<QLabel*>(key + QStringLiteral("Label")))
            label->setText(shownValue(value));
    // The wallet closed under the report has nothing left to show or repair.
    const std::optional<QList<QStringList>> shared =
        m_wallet.isOpen() ? m_wallet.cardsSharingAnId() : std::optional<QList<QStringList>>();
    const bool repeats = shared && !shared->isEmpty();
    m_ui->sharedIdsLabel->setText(repeats ? sharedIdsText(*shared) : QString());
    m_ui->sharedIdsLabel->setVisible(repeats);
    m_ui->repairButton->setVisible(repeats);
}

void CheckFileController::repairRepeatedCardIds()
{
    WalletError error;
    IntegrityResults results;
    // The check runs only once the repair has succeeded. m_results is replaced only when both
    // succeed; otherwise the report keeps its earlier values.
    if (!m_wallet.repairRepeatedCardIds(&error) || !m_wallet.checkIntegrity(&results, &error)) {
        Alert::presentError(error, this);
        return;
    }
    m_results = results;
    showResults();
}
