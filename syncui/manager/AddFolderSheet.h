#pragma once
#include <QDialog>

#include <functional>

class QLineEdit;

// The sheet that adds a folder location: its name and path, with Choose for the path. OK asks
// `okClicked`, which ends the sheet when the entries pass.
class AddFolderSheet : public QDialog {
    Q_OBJECT
public:
    explicit AddFolderSheet(QWidget* parent = nullptr);

    QLineEdit& nameField() { return *m_name; }
    QLineEdit& pathField() { return *m_path; }
    void clear();

    std::function<void()> chooseClicked;
    std::function<void()> okClicked;

private:
    QLineEdit* m_name;
    QLineEdit* m_path;
};
