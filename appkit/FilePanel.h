#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class OpenSavePanelDelegate;
class QWidget;

// An open or save panel. When the user confirms a file the delegate is asked first (a location it
// does not enable or refuses keeps the panel open, its refusal presented), then the validation,
// which by answering false keeps the panel open too (it shows its own message).
struct FilePanel {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString prompt;
    QString message;
    QString nameFieldLabel; // the label of the name field of a save panel
    QString directory;
    QString fileName;
    QStringList allowedFileTypes; // extensions without the dot; empty: any file
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool confirmOverwrite = true; // a save panel asks before an existing file is chosen
    std::function<bool(const QString& path)> validate;
    const OpenSavePanelDelegate* delegate = nullptr; // not owned; outlives the panel
    QWidget* parentWindow = nullptr;                 // a sheet of that window when given
    QWidget* accessoryView = nullptr;                // shown below the file chooser; stays the caller's

    // The chosen path, or null when the user cancelled.
    QString run() const;
    // Whether the panel may end with the path: the delegate's answers, then the validation.
    bool accepts(const QString& path) const;
};

class FilePanelRunner {
public:
    virtual ~FilePanelRunner() = default;
    virtual QString run(const FilePanel& panel) = 0;
};
