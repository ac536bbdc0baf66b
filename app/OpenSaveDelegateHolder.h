#pragma once
#include <memory>

class OpenSavePanelDelegate;
class SyncWindowsService;

// The delegate a window gives its wallet open and save panels: made by the sync windows when it is
// first asked for, then kept for the window's life.
class OpenSaveDelegateHolder {
public:
    explicit OpenSaveDelegateHolder(SyncWindowsService& syncWindows);
    ~OpenSaveDelegateHolder();

    const OpenSavePanelDelegate* get();

private:
    SyncWindowsService& m_syncWindows;
    std::unique_ptr<OpenSavePanelDelegate> m_delegate;
};
