#pragma once
#include "appkit/AppSeams.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>

// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The application's test kit: seams that answer from scripts and record what they were asked,
// and helpers to find and drive widgets. An alert, panel or modal window that no script expects
// fails the test.
namespace apptesting {

// Answers alerts in order: the button index to choose (0 the first), checked against the
// expected message when one is given.
class ScriptedAlerts : public AlertRunner {
public:
    struct Answer {
        QString expectedMessage; // empty: any
        int button = 0;
    };
    void expect(const QString& message, int button = 0) { m_answers.push_back({message, button}); }
    int runModal(const Alert& alert) override;
    const QList<Alert>& shown() const { return m_shown; }
    bool allAnswered() const { return m_answers.empty(); }

private:
    std::deque<Answer> m_answers;
    QList<Alert> m_shown;
};

// Answers file panels in order with a path (null: Cancel); the panel's delegate and validation must
// accept the path, else the next answer is tried, as a person would type another name. The
// step, when given, runs first with the panel up (to fill its accessory view).
class ScriptedFilePanels : public FilePanelRunner {
public:
    using Step = std::function<void(const FilePanel&)>;
    void answer(const QString& path, Step step = {}) { m_answers.push_back({path, std::move(step)}); }
    QString run(const FilePanel& panel) override;
    const QList<FilePanel>& shown() const { return m_shown; }
    bool allAnswered() const { return m_answers.empty(); }

private:
    struct Answer {
        QString path;
        Step step;
    };
    std::deque<Answer> m_answers;
    QList<FilePanel> m_shown;
};

// Runs modal dialogs by script: the dialog is shown, the script drives its controls, and the
// dialog must have been accepted or rejected by the end of the script.
class ScriptedModalRunner : public ModalRunner {
public:
    using Script = std::function<void(QDialog&)>;
    void expect(Script script) { m_scripts.push_back(std::move(script)); }
    bool runModal(QDialog& dialog) override;
    bool allRun() const { return m_scripts.empty(); }

private:
    std::deque<Script> m_scripts;
};

class FakeClock : public AppClock {
public:
    explicit FakeClock(int64_t now = 1700000000) : m_now(now) {}
    int64_t now() override { return m_now; }
    void set(int64_t now) { m_now = now; }
    void advance(int64_t seconds) { m_now += seconds; }

private:
    int64_t m_now;
};

class RecordingUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// Installs the scripted seams for the life of the object and restores the program's ones.
class ScriptedSeams {
public:
    ScriptedSeams();
    ~ScriptedSeams();
    ScriptedAlerts alerts;
    ScriptedFilePanels panels;
    ScriptedModalRunner modal;
    FakeClock clock;
    RecordingUrlOpener urls;
};

// The child of that type and object name; fails the test when there is none.
template <typename T>
T* child(const QObject& parent, const QString& name)
{
    return parent.findChild<T*>(name);
}

// Clicks the push button of that object name inside the widget.
void click(QWidget& parent, const QString& buttonName);
// Types the text into the line edit of that name, replacing what it held.
void typeInto(QWidget& parent, const QString& lineEditName, const QString& text);
// A password sheet's script: types the password and presses OK.
ScriptedModalRunner::Script typePassword(const QString& password);
// The file's bytes; empty when it cannot be read.
QByteArray fileContents(const QString& path);
// Renders the widget into a PNG under the test build folder; true when it is not blank (more than
// one colour). The path is handed out.
bool grabToPng(QWidget& widget, const QString& name, QString* path = nullptr);
// Turns the event loop until the condition holds; false after the time-out.
bool waitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000);

} // namespace apptesting
