/*
 * Builds a modal dialog from a small table of titles, object names and actions, one button per
 * row, and runs it through AppSeams::modalRunner. A click runs the row's action and then accepts
 * the dialog, which ends the modal run. The dialog is a local object, so the captured service has
 * to last just as long as the call.
 */
#include "app/HelpCenterController.h"

#include "app/MakerWebAddresses.h"
#include "appkit/AppSeams.h"
#include "appkit/HelpBook.h"
#include "appkit/services/InformationWindowsService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("HelpCenterController", text); }

} // namespace

void HelpCenterController::showHelpCenterWindow(InformationWindowsService& information, QWidget* parent)
{
    QDialog window(parent);
    window.setObjectName("helpCenterWindow");
    window.setWindowTitle(tr("Help Center"));
    auto* layout = new QVBoxLayout(&window);
    auto* intro = new QLabel(tr("How would you like to get help?"), &window);
    layout->addWidget(intro);
    struct Button {
        const char* title;
        const char* name;
        std::function<void()> action;
    };
    // Titles stay untranslated here and pass through tr when their button is made; the object
    // names are not translated.
    const Button buttons[] = {
        {"Email Support", "emailSupportButton", [&information] { information.showContactUsWindow(); }},
        {"Technical Support Center", "technicalSupportButton",
         [] { AppSeams::urlOpener().openUrl(MakerWebAddresses::technicalSupportPage()); }},
        {"Tutorials", "tutorialButton", [] { AppSeams::urlOpener().openUrl(MakerWebAddresses::tutorialsPage()); }},
        {"Help Book", "helpBookButton", [] { HelpBook::showHelp(); }},
    };
    for (const Button& button : buttons) {
        auto* push = new QPushButton(tr(button.title), &window);
        push->setObjectName(button.name);
        layout->addWidget(push);
        // The handler keeps its own copy of the action. The action runs while the dialog is still
        // open, and accept follows once it returns.
        QObject::connect(push, &QPushButton::clicked, &window, [&window, run = button.action] {
            run();
            window.accept();
        });
    }
    AppSeams::modalRunner().runModal(window);
}
