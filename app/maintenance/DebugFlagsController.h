#pragma once
#include <QObject>

#include <memory>

class QDialog;

namespace Ui {
class DebugFlags;
}

// The five logging switches of the sync engine: shown from their preferences, stored by Done
// only (closing the window any other way stores nothing). Runs application-modal.
class DebugFlagsController : public QObject {
    Q_OBJECT
public:
    DebugFlagsController();
    ~DebugFlagsController() override;
    void showDebugFlagsWindow();

private:
    void pressedDoneButton();

    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::DebugFlags> m_ui;
};
