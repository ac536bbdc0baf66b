/*
 * Stands in for the user in tests: alerts, file panels and modal dialogs take their replies from
 * queues filled beforehand. Each request uses up entries from the front, so a test queues them in
 * the order the code will ask. A request that finds its queue empty fails the test but still gets
 * a reply, and entries left over fail it when ScriptedSeams is destroyed.
 */
#include "appkit/testing/AppTestKit.h"

#include "base/testing/EventLoopTesting.h"
#include "base/testing/Screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace apptesting {

int ScriptedAlerts::runModal(const Alert& alert)
{
    m_shown << alert;
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected alert: " << alert.messageText.toStdString() << " / "
                      << alert.informativeText.toStdString();
        // A usable reply lets the code under test carry on after the recorded failure.
        return Alert::firstButtonReturn;
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    if (!answer.expectedMessage.isEmpty()) {
        EXPECT_EQ(alert.messageText, answer.expectedMessage);
    }
    EXPECT_LT(answer.button, alert.buttons.size()) << alert.messageText.toStdString();
    // Button indexes count from 0, so an answer of 1 returns firstButtonReturn + 1, the second
    // button.
    return Alert::firstButtonReturn + answer.button;
}

QString ScriptedFilePanels::run(const FilePanel& panel)
{
    m_shown << panel;
    // Refused answers are used up as well: if the panel rejects the first of two paths and accepts
    // the second, one call empties both. The step runs for each answer tried, refused or not.
    while (!m_answers.empty()) {
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        if (answer.step)
            answer.step(panel);
        const QString& path = answer.path;
        // Null means Cancel, so it is returned without asking the panel to accept it.
        if (path.isNull() || panel.accepts(path))
            return path;
    }
    ADD_FAILURE() << "unexpected file panel: " << panel.title.toStdString();
    return QString();
}

bool ScriptedModalRunner::runModal(QDialog& dialog)
{
    if (m_scripts.empty()) {
        ADD_FAILURE() << "unexpected modal window: " << dialog.objectName().toStdString();
        return false;
    }
    // Taken off the queue before it runs, so a modal window opened from inside the script gets the
    // next script and not this one again.
    Script script = std::move(m_scripts.front());
    m_scripts.pop_front();
    // Clears any earlier result, so a reused dialog does not count as accepted unless this run
    // accepts it.
    dialog.setResult(-1);
    dialog.show();
    // Runs directly after show(), without a modal event loop; a script that has to wait must turn
    // the loop itself.
    script(dialog);
    if (dialog.isVisible()) {
        ADD_FAILURE() << "the script left the modal window open: " << dialog.objectName().toStdString();
        dialog.reject();
    }
    return dialog.result() == QDialog::Accepted;
}

// The seams are given the addresses of this object's members, so it must stay in place while
// installed.
ScriptedSeams::ScriptedSeams()
{
    AppSeams::setAlerts(&alerts);
    AppSeams::setFilePanels(&panels);
    AppSeams::setModalRunner(&modal);
    AppSeams::setClock(&clock);
    AppSeams::setUrlOpener(&urls);
}

// EXPECT checks do not return early, so the seams are uninstalled even when entries are left over,
// and before the members are destroyed.
ScriptedSeams::~ScriptedSeams()
{
    EXPECT_TRUE(alerts.allAnswered()) << "an expected alert was not shown";
    EXPECT_TRUE(panels.allAnswered()) << "an expected file panel was not shown";
    EXPECT_TRUE(modal.allRun()) << "an expected modal window was not shown";
    AppSeams::setAlerts(nullptr);
    AppSeams::setFilePanels(nullptr);
    AppSeams::setModalRunner(nullptr);
    AppSeams::setClock(nullptr);
    AppSeams::setUrlOpener(nullptr);
}

void click(QWidget& parent, const QString& buttonName)
{
    auto* button = parent.findChild<QPushButton*>(buttonName);
    // A failed ASSERT leaves only this helper; the calling script or test carries on with its next
    // statement.
    ASSERT_NE(button, nullptr) << buttonName.toStdString();
    ASSERT_TRUE(button->isEnabled()) << buttonName.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

void typeInto(QWidget& parent, const QString& lineEditName, const QString& text)
{
    auto* edit = parent.findChild<QLineEdit*>(lineEditName);
    ASSERT_NE(edit, nullptr) << lineEditName.toStdString();
    edit->clear();
    // Sends the text key by key, so the field's validator and edit signals act as they do for real
    // typing.
    QTest::keyClicks(edit, text);
}

ScriptedModalRunner::Script typePassword(const QString& password)
{
    // The password is captured by value because the script runs later, when the dialog opens.
    return [password](QDialog& dialog) {
        typeInto(dialog, "passwordField", password);
        click(dialog, "okButton");
    };
}

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty one give the same result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool grabToPng(QWidget& widget, const QString& name, QString* path)
{
    // The qualifier is needed: the bare name would call this function again without end.
    return kestrintesting::grabToPng(widget, name, path);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return kestrintesting::runEventsUntil(condition, timeoutMilliseconds);
}

} // namespace apptesting
