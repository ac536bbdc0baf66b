/*
 * Builds the modal sheets that pairing a device goes through and hands their results back to a
 * controller. Each constructor fills its form and wires the buttons. Cancel always rejects, while
 * the chooser, address and code sheets pass their main button to a hook and stay open until that
 * hook ends them. The type sheet and the continue panel close themselves. Texts and pictures come
 * from one `DeviceKindTexts`, given to a sheet through `prepare` or `showDevices` before it is
 * shown.
 */
#include "syncui/manager/DevicePairingSheets.h"

#include "appkit/widgets/VelmoTextFieldFormatter.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "ui_AuthorizationCodeSheet.h"
#include "ui_DeviceChooserSheet.h"
#include "ui_DeviceContinuePanel.h"
#include "ui_DeviceIpAddressSheet.h"
#include "ui_DeviceTypeSheet.h"

namespace {

// Upper limit for the authorization code field; the formatter gets it in the sheet's constructor.
constexpr int kCodeLength = 5;

} // namespace

DeviceKindTexts DeviceKindTexts::forType(int addingDeviceType)
{
    // Only 1 selects Android. Every other value, including the -1 of a type sheet without a
    // choice, falls through to the Apple texts.
    if (addingDeviceType == 1)
        return {QObject::tr("Setup sync for Android"), QStringLiteral("Android32"), QStringLiteral("Android16.tiff"),
                QObject::tr("Android"), QObject::tr("Android")};
    return {QObject::tr("Setup sync for iPhone & iPad"), QStringLiteral("iPhoneAndIPad32"),
            QStringLiteral("iPhoneAndIPad16.tiff"), QObject::tr("iPhone or iPad"), QObject::tr("Apple")};
}

DeviceTypeSheet::DeviceTypeSheet(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::DeviceTypeSheet>())
{
    m_ui->setupUi(this);
    // No picture of one kind for the sheet: each kind's button carries its own.
    m_ui->iOSButton->setIcon(syncSetupImage(QStringLiteral("iPhoneAndIPad32")));
    m_ui->androidButton->setIcon(syncSetupImage(QStringLiteral("Android32")));
    connect(m_ui->iOSButton, &QPushButton::clicked, this, [this] {
        // The type is stored before `accept()` ends the sheet, so it is already in place when the
        // caller reads `chosenType()`. Cancel leaves it untouched, which is -1 on a fresh sheet.
        m_type = 0;
        accept();
    });
    connect(m_ui->androidButton, &QPushButton::clicked, this, [this] {
        m_type = 1;
        accept();
    });
    connect(m_ui->cancelDeviceTypeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares the form class, and `unique_ptr` needs the
// complete type to delete it. The same holds for the other sheets.
DeviceTypeSheet::~DeviceTypeSheet() = default;

DeviceChooserSheet::DeviceChooserSheet(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DeviceChooserSheet>())
{
    m_ui->setupUi(this);
    connect(m_ui->okChooseDeviceButton, &QPushButton::clicked, this, [this] {
        // The hook is read at click time, so it can be set after construction. An unset hook makes
        // the button do nothing; calling an empty `std::function` would throw.
        if (okClicked)
            okClicked();
    });
    // A double click goes through the button, so both ways of choosing share one path and a
    // disabled button blocks both.
    connect(m_ui->deviceList, &QListWidget::itemDoubleClicked, m_ui->okChooseDeviceButton, &QPushButton::click);
    connect(m_ui->cancelChooseDeviceButton, &QPushButton::clicked, this, &QDialog::reject);
}

DeviceChooserSheet::~DeviceChooserSheet() = default;

void DeviceChooserSheet::showDevices(const DeviceKindTexts& texts, const QStringList& names)
{
    m_ui->deviceChooserTitle->setText(texts.chooserTitle);
    m_ui->deviceChooserIcon->setPixmap(syncSetupImage(texts.sheetIcon));
    QListWidget& devices = *m_ui->deviceList;
    devices.clear();
    const QIcon rowIcon(syncSetupImage(texts.rowIcon));
    // Rows are added in the order of `names`, so `selectedRow()` serves as an index into that
    // list: with three names, the last is row 2. Sorting the list widget would break this.
    for (const QString& name : names)
        devices.addItem(new QListWidgetItem(rowIcon, name));
    // The first device is preselected so that OK works at once; an empty list gets no current row.
    devices.setCurrentRow(names.isEmpty() ? -1 : 0);
}

int DeviceChooserSheet::selectedRow() const
{
    const QList<QListWidgetItem*> selected = m_ui->deviceList->selectedItems();
    // -1 means that nothing is selected, so callers must test for it before indexing.
    return selected.isEmpty() ? -1 : m_ui->deviceList->row(selected.first());
}

DeviceContinuePanel::DeviceContinuePanel(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DeviceContinuePanel>())
{
    m_ui->setupUi(this);
    connect(m_ui->continueDetectingButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelDetectingButton, &QPushButton::clicked, this, &QDialog::reject);
}

DeviceContinuePanel::~DeviceContinuePanel() = default;

void DeviceContinuePanel::prepare(const DeviceKindTexts& texts)
{
    m_ui->continueIcon->setPixmap(syncSetupImage(texts.sheetIcon));
    m_ui->continueText->setText(tr("On your %1, please make sure you have started Kestrin and tapped the Synchronize "
                                   "button, then click Continue below.")
                                    .arg(texts.deviceWord));
}

DeviceIpAddressSheet::DeviceIpAddressSheet(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DeviceIpAddressSheet>())
{
    m_ui->setupUi(this);
    m_ui->ipProgress->hide();
    connect(m_ui->ipAddressField, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ui->okEnterIpButton->setEnabled(!text.isEmpty()); });
    connect(m_ui->okEnterIpButton, &QPushButton::clicked, this, [this] {
        if (okClicked)
            okClicked();
    });
    connect(m_ui->cancelEnterIpButton, &QPushButton::clicked, this, &QDialog::reject);
}

DeviceIpAddressSheet::~DeviceIpAddressSheet() = default;

void DeviceIpAddressSheet::prepare(const DeviceKindTexts& texts)
{
    m_ui->ipIcon->setPixmap(syncSetupImage(texts.sheetIcon));
    m_ui->ipText->setText(tr("If you already clicked Synchronize on your %1 device and you see the 'Waiting for "
                             "Desktop' or 'Create Partners' screen there, please enter the IP address displayed on "
                             "the %2 device's screen into the field below and then click Continue.")
                              .arg(texts.makerWord, texts.makerWord));
    // `textChanged` fires only on a change, so the button is set from the field here too. An
    // address left from an earlier showing is kept and leaves Continue enabled.
    m_ui->okEnterIpButton->setEnabled(!m_ui->ipAddressField->text().isEmpty());
    m_ui->ipAddressField->setFocus();
}

QString DeviceIpAddressSheet::address() const { return m_ui->ipAddressField->text(); }

void DeviceIpAddressSheet::setBusy(bool busy)
{
    // A range of 0 to 0 is the turning indicator.
    m_ui->ipProgress->setRange(0, busy ? 0 : 1);
    m_ui->ipProgress->setVisible(busy);
}

AuthorizationCodeSheet::AuthorizationCodeSheet(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AuthorizationCodeSheet>())
{
    m_ui->setupUi(this);
    QLineEdit& code = *m_ui->codeField;
    // `setValidator` does not take ownership; the field as parent is what frees the formatter.
    auto* formatter = new VelmoTextFieldFormatter(&code);
    formatter->setMaximumLength(kCodeLength);
    formatter->setDisplayAsUppercase(true);
    code.setValidator(formatter);
    QFont large = code.font();
    // Scales the form's own font rather than fixing a size: 10 points become 16.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    code.setFont(large);
    connect(m_ui->submitCodeButton, &QPushButton::clicked, this, [this] {
        if (submitClicked)
            submitClicked();
    });
    connect(m_ui->cancelCodeButton, &QPushButton::clicked, this, &QDialog::reject);
}

AuthorizationCodeSheet::~AuthorizationCodeSheet() = default;

void AuthorizationCodeSheet::prepare(const DeviceKindTexts& texts, const QString& deviceName)
{
    m_ui->codeIcon->setPixmap(syncSetupImage(texts.sheetIcon));
    // "The device" whatever its maker: a phone is not always the kind the user picked.
    m_ui->codeMessage->setText(tr("Please confirm that you would like to establish '%1' as a sync location by "
                                  "entering the authorization code that appears on the device.")
                                   .arg(deviceName));
    // A code typed for an earlier device must not be offered again for this one.
    m_ui->codeField->clear();
    m_ui->codeField->setFocus();
}

QString AuthorizationCodeSheet::code() const { return m_ui->codeField->text(); }
