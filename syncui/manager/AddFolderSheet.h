#pragma once
#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class AddFolderSheet;
}

// The sheet that adds a folder location: its name and path, with Choose for the path. OK asks
// `okClicked`, which ends the sheet when the entries pass.
class AddFolderSheet : public QDialog {
    Q_OBJECT
public:
    explicit AddFolderSheet(QWidget* parent = nullptr);
    ~AddFolderSheet() override;

    QLineEdit& nameField();
    QLineEdit& pathField();
    void clear();

    std::function<void()> chooseClicked;
    std::function<void()> okClicked;

private:
    std::unique_ptr<Ui::AddFolderSheet> m_ui;
};
