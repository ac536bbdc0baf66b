#pragma once
#include "appkit/services/PasswordGeneratorService.h"
#include "appkit/widgets/CollapsibleBox.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class GeneratePasswordWindow;
}

// The modal password generator window the card editors open from a password field, and the
// one-step generation from the saved options. Every option lives in the user's preferences.
class GeneratePasswordController : public QDialog, public PasswordGeneratorService, public CollapsibleBoxDelegate {
    Q_OBJECT
public:
    explicit GeneratePasswordController(QWidget* parent = nullptr);
    ~GeneratePasswordController() override;

    // The options bit set of the saved preferences: lower-case 1, upper-case 2, numbers 4,
    // punctuation 8, exclusions 16.
    static uint32_t allowedCharactersFlags();

    bool showGeneratePasswordWindow() override;
    QString generatedPassword() override { return m_generatedPassword; }
    QString generatedMemoryAid() override { return m_generatedMemoryAid; }
    bool appendMemoryAidToNote() override;
    QString generatePasswordFromPreferences(QString* memoryAid, ErrorObject* error) override;

    void pressGeneratePasswordButton();
    void pressInsertAndCloseButton();
    void pressDiscloseOptionsButton();
    void selectedMemoryAidOption();
    void stepPasswordLength();
    void resetOptionsToDefault();
    void getHelp();
    // The window colour is dark (lightness below one half).
    bool usesDarkAppearance() const;

    void toggleMemoryAidExpandState(bool expand);
    void toggleOptionsExpandState(bool expand);
    bool collapsibleBoxShouldAnimateToFrame(CollapsibleBox& box, const QRect& targetFrame, bool expanding) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void generatePassword();
    void setExclusionsEnabledState();
    static void checkMemoryAid();
    void loadOptions();
    void closePasswordGeneratorWindow();
    bool lengthFieldShouldEndEditing();
    void showAlert(const QString& message, const QString& informative);
    void clearResults();
    int memoryAidType() const;

    std::unique_ptr<Ui::GeneratePasswordWindow> m_ui;
    QString m_generatedPassword;
    QString m_generatedMemoryAid;
    bool m_insertPasswordPressed = false;
    bool m_checkingLength = false;
};
