#pragma once
#include "appkit/Alert.h"
#include "appkit/AppClock.h"
#include "appkit/FilePanel.h"
#include "appkit/ModalRunner.h"
#include "appkit/UrlOpener.h"

// The places where the application meets a person or the clock. Each answers the program's own
// implementation unless another was installed (tests do); installing null restores it.
class AppSeams {
public:
    static AlertRunner& alerts();
    static FilePanelRunner& filePanels();
    static ModalRunner& modalRunner();
    static AppClock& clock();
    static UrlOpener& urlOpener();

    static void setAlerts(AlertRunner* runner);
    static void setFilePanels(FilePanelRunner* runner);
    static void setModalRunner(ModalRunner* runner);
    static void setClock(AppClock* clock);
    static void setUrlOpener(UrlOpener* opener);
};
