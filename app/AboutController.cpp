/*
 * Builds the about window on the stack, one centred row under another, and hands it to the
 * application's modal runner. The text rows go through one helper, which gives each label an
 * object name to find it by. The version row comes from versionLine(), which callers can also use
 * without a window.
 */
#include "app/AboutController.h"

#include "app/MakerWebAddresses.h"
#include "app/SupportID.h"
#include "appkit/AppBundle.h"
#include "appkit/AppSeams.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("AboutController", text); }

QLabel* addLabel(QDialog& window, QVBoxLayout& layout, const QString& text, const char* name)
{
    // The window is the label's parent and deletes it; the pointer returned is for further
    // changes, such as the larger font or the link.
    auto* label = new QLabel(text, &window);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout.addWidget(label);
    return label;
}

} // namespace

QString AboutController::versionLine()
{
    // The first arg() fills %1 and %2 in one pass, the second the remaining %3: version 5.2 and
    // build 36000 give "5.2 Build 36000".
    return QStringLiteral("%1 %2 %3").arg(AppBundle::shortVersionString(), tr("Build")).arg(AppBundle::buildVersion());
}

void AboutController::showAboutWindow(QWidget* parent)
{
    QDialog window(parent);
    window.setObjectName("aboutWindow");
    window.setWindowTitle(tr("About Kestrin"));
    auto* layout = new QVBoxLayout(&window);
    QLabel* name = addLabel(window, *layout, QStringLiteral("Kestrin"), "nameLabel");
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    addLabel(window, *layout, versionLine(), "versionLabel");
    addLabel(window, *layout, tr("Copyright \u00a9 2026 Zoverivir. All rights reserved."), "copyrightLabel");
    const QString supportID = SupportID::getSupportID();
    // Without an identifier the row is still added, with empty text, so "supportLabel" exists
    // either way.
    addLabel(window, *layout, supportID.isEmpty() ? QString() : tr("Support ID: %1").arg(supportID), "supportLabel");
    const QUrl home = MakerWebAddresses::homePage();
    // The target is percent-encoded, the visible text is the readable form, and both are escaped
    // so that a quote or "&" cannot break the markup.
    QLabel* link =
        addLabel(window, *layout,
                 QStringLiteral("<a href=\"%1\" style=\"color: blue; text-decoration: underline\">%2</a>")
                     .arg(home.toString(QUrl::FullyEncoded).toHtmlEscaped(), home.toString().toHtmlEscaped()),
                 "linkLabel");
    link->setTextFormat(Qt::RichText);
    // Replaces the helper's select-only flags; without this the link could not be clicked.
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(link, &QLabel::linkActivated, &window,
                     [](const QString& url) { AppSeams::urlOpener().openUrl(QUrl(url)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    AppSeams::modalRunner().runModal(window);
}
