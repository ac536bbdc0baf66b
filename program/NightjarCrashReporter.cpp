#include "program/NightjarCrashReporter.h"

#include "crashreport/client/ApplicationNotificationBridge.h"
#include "crashreport/client/Nightjar.h"
#include "crashreport/model/NightjarBundle.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarSession.h"
#include "crashreport/reports/NightjarEvent.h"
#include "program/ApplicationIdentity.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <cstdio>
#include <stdexcept>

// Hands the bridge every menu and item view of the program as it is first shown: windows are
// made long after the start, by code that knows nothing of the crash reporter.
class NightjarCrashReporter::MenuAndViewRegistrar : public QObject {
public:
    explicit MenuAndViewRegistrar(ApplicationNotificationBridge& bridge) : m_bridge(bridge)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !watched->property(kRegistered).toBool()) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                m_bridge.registerMenu(menu);
                menu->setProperty(kRegistered, true);
            } else if (auto* view = qobject_cast<QAbstractItemView*>(watched); view && view->selectionModel()) {
                m_bridge.registerItemView(view);
                view->setProperty(kRegistered, true);
            }
        }
        return false;
    }

private:
    static constexpr const char* kRegistered = "kestrinCrashBridgeRegistered";
    ApplicationNotificationBridge& m_bridge;
};

NightjarCrashReporter::NightjarCrashReporter() = default;

NightjarCrashReporter::~NightjarCrashReporter() = default;

NightjarConfiguration NightjarCrashReporter::configurationFor(const CrashReporterConfiguration& configuration)
{
    NightjarConfiguration result = NightjarConfiguration::loadConfig();
    // A build given no sessions endpoint keeps sessions off rather than asking for one at every
    // start and activation (and logging that none is set).
    if (!result.sessionURL())
        result.autoTrackSessions = false;
    result.apiKey = configuration.apiKey;
    if (!configuration.userId.isNull())
        result.setUser(configuration.userId, std::nullopt, std::nullopt);
    result.addOnSendErrorBlock([](NightjarEvent& event) {
        event.device().id = std::nullopt;
        return true;
    });
    // Sessions carry the device too.
    result.addOnSessionBlock([](NightjarSession& session) {
        session.device.id = std::nullopt;
        return true;
    });
    return result;
}

void NightjarCrashReporter::start(const CrashReporterConfiguration& configuration)
{
    if (qApp && !m_bridge) {
        m_bridge = std::make_unique<ApplicationNotificationBridge>();
        m_registrar = std::make_unique<MenuAndViewRegistrar>(*m_bridge);
    }
    try {
        Nightjar::startWithConfiguration(configurationFor(configuration), applicationBundleInfo());
    } catch (const std::exception& exception) {
        // A broken bundled configuration must not stop the program.
        std::fprintf(stderr, "Kestrin: the crash reporter did not start: %s\n", exception.what());
    }
}

void NightjarCrashReporter::notify(const std::exception& exception) { Nightjar::notify(exception); }

void NightjarCrashReporter::notifyError(const ErrorObject& error) { Nightjar::notifyError(error); }
