#pragma once

#include "crashreport/model/NightjarBundle.h"

#include <QString>

#include <cstdint>

// The capture engine's front: installs the guards, names this launch's report files, keeps the
// crash-state file that tells the next launch whether this one crashed, and follows the
// application's foreground state.
class NightjarCaptureEngine {
public:
    // The one engine; making it sets the default handled crash types once.
    static NightjarCaptureEngine& shared();

    // Installs the guards of the mask with reports going to the folder, describing the
    // application (named after the process when it names nothing); returns the mask of guards
    // installed (0 when none could be). A later call only re-arms the guards.
    uint32_t install(uint32_t mask, const QString& reportsDirectory, const NightjarBundleInfo& application = {});

    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationWillEnterForeground();
    void applicationDidEnterBackground();

private:
    NightjarCaptureEngine();
};

// Stores the handled crash types; once installed, uninstalls the guards outside the mask and
// installs those in it, answering the installed mask (0 for an empty one).
uint32_t captureSetHandledTypes(uint32_t mask);
