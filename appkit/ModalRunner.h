#pragma once

class QDialog;

// Runs a dialog modally: true when it was stopped normally (accepted), false when aborted
// (rejected). Tests install a runner that drives the dialog's controls.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    virtual bool runModal(QDialog& dialog) = 0;
};
