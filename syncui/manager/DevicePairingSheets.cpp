#include "syncui/manager/DevicePairingSheets.h"

#include "appkit/widgets/VelmoTextFieldFormatter.h"
#include "syncui/manager/SyncLocationIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCodeLength = 5;

void makeSheet(QDialog& sheet, const char* name, const QString& title)
{
    sheet.setObjectName(QString::fromLatin1(name));
    sheet.setWindowTitle(title);
    sheet.setWindowModality(Qt::WindowModal);
}

QPushButton* button(const QString& text, const char* name, bool isDefault = false)
{
    auto* made = new QPushButton(text);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoDefault(isDefault);
    made->setDefault(isDefault);
    return made;
}

QLabel* iconLabel(const char* name)
{
    auto* icon = new QLabel;
    icon->setObjectName(QString::fromLatin1(name));
    icon->setAlignment(Qt::AlignTop);
    return icon;
}

QLabel* textLabel(const char* name)
{
    auto* text = new QLabel;
    text->setObjectName(QString::fromLatin1(name));
    text->setWordWrap(true);
    return text;
}

// The picture (if any) on the left, the content on the right, the buttons at the bottom right.
void layOut(QDialog& sheet, QLabel* icon, QLayout* content, const QList<QPushButton*>& buttons)
{
    auto* top = new QHBoxLayout;
    if (icon)
        top->addWidget(icon);
    top->addLayout(content, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* each : buttons)
        row->addWidget(each);
    auto* layout = new QVBoxLayout(&sheet);
    layout->addLayout(top, 1);
    layout->addLayout(row);
}

} // namespace

DeviceKindTexts DeviceKindTexts::forType(int addingDeviceType)
{
    if (addingDeviceType == 1)
        return {QObject::tr("Setup sync for Android"), QStringLiteral("Android32"), QStringLiteral("Android16.tiff"),
                QObject::tr("Android"), QObject::tr("Android")};
    return {QObject::tr("Setup sync for iPhone & iPad"), QStringLiteral("iPhoneAndIPad32"),
            QStringLiteral("iPhoneAndIPad16.tiff"), QObject::tr("iPhone or iPad"), QObject::tr("Apple")};
}

DeviceTypeSheet::DeviceTypeSheet(QWidget* parent) : QDialog(parent)
{
    makeSheet(*this, "deviceTypeSheet", tr("Add a Device"));
    auto* text = textLabel("deviceTypeText");
    text->setText(tr("What kind of device would you like to sync with over Wi-Fi?"));
    auto* iOS = button(tr("iPhone or iPad"), "iOSButton");
    iOS->setIcon(syncSetupImage(QStringLiteral("iPhoneAndIPad32")));
    iOS->setIconSize(QSize(32, 32));
    auto* android = button(tr("Android"), "androidButton");
    android->setIcon(syncSetupImage(QStringLiteral("Android32")));
    android->setIconSize(QSize(32, 32));
    auto* cancel = button(tr("Cancel"), "cancelDeviceTypeButton");
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(iOS);
    kinds->addWidget(android);
    auto* content = new QVBoxLayout;
    content->addWidget(text);
    content->addLayout(kinds);
    // No picture of one kind for the sheet: each kind's button carries its own.
    layOut(*this, nullptr, content, {cancel});
    connect(iOS, &QPushButton::clicked, this, [this] {
        m_type = 0;
        accept();
    });
    connect(android, &QPushButton::clicked, this, [this] {
        m_type = 1;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

DeviceChooserSheet::DeviceChooserSheet(QWidget* parent)
    : QDialog(parent), m_title(textLabel("deviceChooserTitle")), m_icon(iconLabel("deviceChooserIcon")),
      m_devices(new QListWidget)
{
    makeSheet(*this, "deviceChooserSheet", tr("Choose a Device"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_devices->setObjectName("deviceList");
    m_devices->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* content = new QVBoxLayout;
    content->addWidget(m_title);
    content->addWidget(m_devices, 1);
    auto* cancel = button(tr("Cancel"), "cancelChooseDeviceButton");
    auto* ok = button(tr("OK"), "okChooseDeviceButton", true);
    layOut(*this, m_icon, content, {cancel, ok});
    resize(420, 260);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (okClicked)
            okClicked();
    });
    connect(m_devices, &QListWidget::itemDoubleClicked, ok, &QPushButton::click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DeviceChooserSheet::showDevices(const DeviceKindTexts& texts, const QStringList& names)
{
    m_title->setText(texts.chooserTitle);
    m_icon->setPixmap(syncSetupImage(texts.sheetIcon));
    m_devices->clear();
    const QIcon rowIcon(syncSetupImage(texts.rowIcon));
    for (const QString& name : names)
        m_devices->addItem(new QListWidgetItem(rowIcon, name));
    m_devices->setCurrentRow(names.isEmpty() ? -1 : 0);
}

int DeviceChooserSheet::selectedRow() const
{
    const QList<QListWidgetItem*> selected = m_devices->selectedItems();
    return selected.isEmpty() ? -1 : m_devices->row(selected.first());
}

DeviceContinuePanel::DeviceContinuePanel(QWidget* parent)
    : QDialog(parent), m_icon(iconLabel("continueIcon")), m_text(textLabel("continueText"))
{
    makeSheet(*this, "deviceContinuePanel", tr("Looking for Devices"));
    auto* content = new QVBoxLayout;
    content->addWidget(m_text);
    content->addStretch(1);
    auto* cancel = button(tr("Cancel"), "cancelDetectingButton");
    auto* next = button(tr("Continue"), "continueDetectingButton", true);
    layOut(*this, m_icon, content, {cancel, next});
    resize(440, 150);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DeviceContinuePanel::prepare(const DeviceKindTexts& texts)
{
    m_icon->setPixmap(syncSetupImage(texts.sheetIcon));
    m_text->setText(tr("On your %1, please make sure you have started Kestrin and tapped the Synchronize button, "
                       "then click Continue below.")
                        .arg(texts.deviceWord));
}

DeviceIpAddressSheet::DeviceIpAddressSheet(QWidget* parent)
    : QDialog(parent), m_icon(iconLabel("ipIcon")), m_text(textLabel("ipText")), m_address(new QLineEdit),
      m_continue(button(tr("Continue"), "okEnterIpButton", true)), m_progress(new QProgressBar)
{
    makeSheet(*this, "deviceIpSheet", tr("Enter the IP Address"));
    m_address->setObjectName("ipAddressField");
    m_progress->setObjectName("ipProgress");
    m_progress->setRange(0, 1);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    m_progress->hide();
    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(tr("IP address:")));
    field->addWidget(m_address, 1);
    field->addWidget(m_progress);
    auto* content = new QVBoxLayout;
    content->addWidget(m_text);
    content->addLayout(field);
    content->addStretch(1);
    auto* cancel = button(tr("Cancel"), "cancelEnterIpButton");
    layOut(*this, m_icon, content, {cancel, m_continue});
    resize(480, 190);
    connect(m_address, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_continue->setEnabled(!text.isEmpty()); });
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (okClicked)
            okClicked();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DeviceIpAddressSheet::prepare(const DeviceKindTexts& texts)
{
    m_icon->setPixmap(syncSetupImage(texts.sheetIcon));
    m_text->setText(tr("If you already clicked Synchronize on your %1 device and you see the 'Waiting for Desktop' "
                       "or 'Create Partners' screen there, please enter the IP address displayed on the %2 "
                       "device's screen into the field below and then click Continue.")
                        .arg(texts.makerWord, texts.makerWord));
    m_continue->setEnabled(!m_address->text().isEmpty());
    m_address->setFocus();
}

QString DeviceIpAddressSheet::address() const { return m_address->text(); }

void DeviceIpAddressSheet::setBusy(bool busy)
{
    // A range of 0 to 0 is the turning indicator.
    m_progress->setRange(0, busy ? 0 : 1);
    m_progress->setVisible(busy);
}

AuthorizationCodeSheet::AuthorizationCodeSheet(QWidget* parent)
    : QDialog(parent), m_icon(iconLabel("codeIcon")), m_message(textLabel("codeMessage")), m_code(new QLineEdit)
{
    makeSheet(*this, "deviceCodeSheet", tr("Authorization Code"));
    m_code->setObjectName("codeField");
    auto* formatter = new VelmoTextFieldFormatter(m_code);
    formatter->setMaximumLength(kCodeLength);
    formatter->setDisplayAsUppercase(true);
    m_code->setValidator(formatter);
    QFont large = m_code->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(large);
    m_code->setMaximumWidth(200);
    auto* content = new QVBoxLayout;
    content->addWidget(m_message);
    content->addWidget(m_code, 0, Qt::AlignHCenter);
    content->addStretch(1);
    auto* cancel = button(tr("Cancel"), "cancelCodeButton");
    auto* submit = button(tr("Submit"), "submitCodeButton", true);
    layOut(*this, m_icon, content, {cancel, submit});
    resize(460, 190);
    connect(submit, &QPushButton::clicked, this, [this] {
        if (submitClicked)
            submitClicked();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AuthorizationCodeSheet::prepare(const DeviceKindTexts& texts, const QString& deviceName)
{
    m_icon->setPixmap(syncSetupImage(texts.sheetIcon));
    m_message->setText(tr("Please confirm that you would like to establish '%1' as a sync location by entering the "
                          "authorization code that appears on the %2 device.")
                           .arg(deviceName, texts.makerWord));
    m_code->clear();
    m_code->setFocus();
}

QString AuthorizationCodeSheet::code() const { return m_code->text(); }
