#pragma once
#include <QDialog>

class QListWidget;

// The hidden chooser of the file-format version of wallets created from now on: row 0 is the
// default version, then one row per supported version.
class WalletFormatController : public QDialog {
    Q_OBJECT
public:
    explicit WalletFormatController(QWidget* parent = nullptr);

    static int countOfVersions();
    static int versionToRow(int version);
    // 0 for the default row and for rows past the last version.
    static int rowToVersion(int row);
    // Stores the row's version and applies it to new wallets at once.
    void selectRow(int row);

private:
    QListWidget* m_table;
};
