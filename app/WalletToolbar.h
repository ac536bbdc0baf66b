#pragma once
#include <QIcon>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QToolBar;
class QMainWindow;

// The wallet window's toolbar, "Wallet Document Toolbar Identifier", in its default order: Lock,
// Sync Now, space, New Category, New Card, New Shortcut, flexible space, Security Manager, Sync
// Manager. Qt offers no customisation palette, so the set is fixed. Each item is an action named
// by its item identifier; an item without a command (its feature not built, or its service not
// registered) stays disabled until a command is set with setCommand.
class WalletToolbar {
public:
    static inline const QString identifier = QStringLiteral("Wallet Document Toolbar Identifier");

    struct Command {
        std::function<void()> perform;
        // None: always enabled.
        std::function<bool()> isEnabled;
    };

    explicit WalletToolbar(QMainWindow& window);

    QToolBar* toolBar() const { return m_toolBar; }
    QAction* item(const QString& itemIdentifier) const;
    // Gives the item its command (replacing any earlier one) and validates it.
    void setCommand(const QString& itemIdentifier, Command command);
    // Enables each item whose command exists and allows it.
    void validate();

private:
    void addItem(const QString& itemIdentifier, const QString& label, const QString& toolTip, const QIcon& icon);
    void addSpace(bool flexible);

    QToolBar* m_toolBar;
    std::map<QString, Command> m_commands;
};
