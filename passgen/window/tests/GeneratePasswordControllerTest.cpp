/*
 * Drives the password generator window through its real controls and checks the results on screen,
 * in the controller and in the stored preferences. A test queues a script on seams.modal before it
 * calls showGeneratePasswordWindow; the script runs against the open window and ends it, by Insert
 * or by close, so that the call can return. Expected alerts are announced on seams.alerts
 * beforehand and read back later. Preferences outlive the controllers, so each test begins by
 * writing the registered defaults.
 */
#include "passgen/window/GeneratePasswordController.h"

#include "appkit/HelpBook.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "appkit/widgets/CollapsibleBox.h"
#include "passgen/GeneratePassword.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace apptesting;

namespace {

// The order matters: the round-trip test pairs this list by index with its own list of default
// values, so a key added or moved here needs the same change there.
const QStringList kKeys = {"DadiDazizuvLength",       "DadiDazizuvAllowUppercase",   "DadiDazizuvAllowLowercase",
                           "DadiDazizuvAllowNumbers", "DadiDazizuvAllowPunctuation", "DadiDazizuvAllowExclusions",
                           "DadiDazizuvPunctuation",  "DadiDazizuvExclusions",       "DadiDazizuvMemoryAid",
                           "DadiDazizuvWarped",       "DadiDazizuvCopyMemoryAid"};

// Resets the preferences before each test and offers shorthands that find controls by object name,
// so a widget renamed in the form shows up at run time, not at compile time.
class GeneratePasswordWindowTest : public ::testing::Test {
protected:
    void SetUp() override { resetDefaults(); }

    static void resetDefaults()
    {
        for (const QString& key : kKeys)
            UserPreferences::setValue(key, UserPreferences::registeredDefault(key));
    }

    // The lookup needs both the object name and the type T to match; otherwise it records a
    // failure naming the widget and gives null.
    template <typename T>
    static T* control(QWidget& window, const char* name)
    {
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QString password(QWidget& window) { return control<QLineEdit>(window, "passwordTextField")->text(); }
    static QString memoryAid(QWidget& window) { return control<QLineEdit>(window, "memoryAidTextField")->text(); }
    static bool expanded(QWidget& window, const char* box)
    {
        return control<CollapsibleBox>(window, box)->isExpanded();
    }
    static void chooseType(QWidget& window, int type)
    {
        control<QComboBox>(window, "memoryAidTypePopUp")->setCurrentIndex(type);
    }
    // A click toggles, so it is sent only when the state differs. It lands 6 pixels from the left
    // edge because the centre of a wide widget may miss the clickable part. The assertion catches
    // a click without effect, such as one on a disabled box.
    static void setChecked(QWidget& window, const char* name, bool on)
    {
        auto* box = control<QCheckBox>(window, name);
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_EQ(box->isChecked(), on) << name;
    }
    // Leaves open options open, since another click would fold them away. The option check boxes
    // are hidden until this is done.
    static void expandOptions(QWidget& window)
    {
        auto* disclose = control<QToolButton>(window, "discloseOptionsButton");
        if (!disclose->isChecked())
            QTest::mouseClick(disclose, Qt::LeftButton);
    }

    // gtest makes a new fixture for each test, so each test queues its scripts and expected alerts
    // on its own object.
    ScriptedSeams seams;
};

// With the defaults the pool is upper-case, lower-case and digits, the length 14 and the memory
// aid off, so the aid stays null. Insert makes the call return true, and the controller then gives
// the password that was on screen.
TEST_F(GeneratePasswordWindowTest, DefaultsMakeOneFourteenCharacterPasswordAndInsertEndsTheWindowWithIt)
{
    GeneratePasswordController controller;
    QString shown;
    seams.modal.expect([&](QDialog& window) {
        EXPECT_FALSE(control<QPushButton>(window, "insertAndCloseButton")->isEnabled());
        EXPECT_FALSE(expanded(window, "memoryAidCollapsibleBox"));
        EXPECT_FALSE(expanded(window, "optionsCollapsibleBox"));
        click(window, "generateButton");
        shown = password(window);
        EXPECT_TRUE(QRegularExpression("^[a-zA-Z0-9]{14}$").match(shown).hasMatch()) << shown.toStdString();
        EXPECT_FALSE(expanded(window, "memoryAidCollapsibleBox"));
        EXPECT_TRUE(memoryAid(window).isEmpty());
        click(window, "insertAndCloseButton");
    });
    EXPECT_TRUE(controller.showGeneratePasswordWindow());
    EXPECT_EQ(controller.generatedPassword(), shown);
    EXPECT_TRUE(controller.generatedMemoryAid().isNull());
}

// The return value tells how the window was ended, not whether a password was made: close gives
// false where Insert gives true.
TEST_F(GeneratePasswordWindowTest, ClosingTheWindowAnswersFalseEvenWithAPassword)
{
    GeneratePasswordController controller;
    seams.modal.expect([&](QDialog& window) {
        click(window, "generateButton");
        EXPECT_FALSE(password(window).isEmpty());
        window.close();
    });
    EXPECT_FALSE(controller.showGeneratePasswordWindow());
    // The next run starts with empty fields and Insert disabled again.
    seams.modal.expect([&](QDialog& window) {
        EXPECT_TRUE(password(window).isEmpty());
        EXPECT_FALSE(control<QPushButton>(window, "insertAndCloseButton")->isEnabled());
        window.close();
    });
    EXPECT_FALSE(controller.showGeneratePasswordWindow());
}

// One way to make Generate refuse: arrange spoils the default setup in the open window with its
// options expanded, and the two texts are what the alert must show.
struct Refusal {
    const char* name;
    std::function<void(QWidget&)> arrange;
    QString message;
    QString informative;
};

// Each case gets a new controller and must leave the password empty and Insert disabled. Length 0
// beside an empty punctuation or exclusions field shows that those two checks come before the
// length check.
TEST_F(GeneratePasswordWindowTest, ChecksRefuseInOrderWithTheirTexts)
{
    const QString lengthInformative = "Please enter a length for the password before continuing.";
    const QString memoryAidInformative = "When using a memory aid, the password must be between 4 and 25 characters. "
                                         "Please change the password length before continuing.";
    const std::vector<Refusal> cases = {
        {"punctuation empty",
         [](QWidget& w) {
             setChecked(w, "punctuationButton", true);
             control<QLineEdit>(w, "punctuationTextField")->clear();
             // Punctuation comes first even when the length is bad too.
             control<QLineEdit>(w, "passwordLengthTextField")->setText("0");
         },
         "Enter punctuation to be included in the password.",
         "You have chosen to include punctuation in the password but didn't enter the punctuation to include. Please "
         "enter the punctuation to be included or turn off the punctuation option."},
        {"exclusions empty",
         [](QWidget& w) {
             setChecked(w, "exclusionsButton", true);
             control<QLineEdit>(w, "exclusionsTextField")->clear();
             control<QLineEdit>(w, "passwordLengthTextField")->setText("0");
         },
         "Enter excluded characters to be removed from the allowed pool of characters.",
         "You have chosen to exclude characters from the pool of allowed characters but didn't enter any characters "
         "to exclude. Please enter alphanumeric characters to be excluded or turn off the exclusion option."},
        {"length 0", [](QWidget& w) { control<QLineEdit>(w, "passwordLengthTextField")->setText("0"); },
         "The password length is invalid.", lengthInformative},
        {"length 101", [](QWidget& w) { control<QLineEdit>(w, "passwordLengthTextField")->setText("101"); },
         "The password length is invalid.", lengthInformative},
        {"memory aid too long",
         [](QWidget& w) {
             // Type 2 brings in the range of 4 to 25: 30 is a valid length without an aid but is
             // over 25 here, and the 3 of the next case is under 4.
             chooseType(w, 2);
             control<QLineEdit>(w, "passwordLengthTextField")->setText("30");
         },
         "Password is too long.", memoryAidInformative},
        {"memory aid too short",
         [](QWidget& w) {
             chooseType(w, 1);
             control<QLineEdit>(w, "passwordLengthTextField")->setText("3");
         },
         "Password is too short.", memoryAidInformative},
        {"nothing allowed",
         [](QWidget& w) {
             // Punctuation is off by default, so clearing these three leaves an empty pool.
             for (const char* name : {"lowercaseButton", "uppercaseButton", "numbersButton"})
                 setChecked(w, name, false);
         },
         "Could not generate a password",
         "No characters are allowed. Please choose some of the \"Allowed Characters\" options."},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        // Comes before the controller is built, because its constructor already reads the
        // preferences and an earlier case may have changed them.
        resetDefaults();
        GeneratePasswordController controller;
        seams.alerts.expect(refusal.message);
        seams.modal.expect([&](QDialog& window) {
            expandOptions(window);
            refusal.arrange(window);
            click(window, "generateButton");
            EXPECT_TRUE(password(window).isEmpty());
            EXPECT_FALSE(control<QPushButton>(window, "insertAndCloseButton")->isEnabled());
            window.close();
        });
        EXPECT_FALSE(controller.showGeneratePasswordWindow());
        ASSERT_FALSE(seams.alerts.shown().isEmpty());
        const Alert& alert = seams.alerts.shown().last();
        EXPECT_EQ(alert.messageText, refusal.message);
        EXPECT_EQ(alert.informativeText, refusal.informative);
        EXPECT_EQ(alert.buttons, QStringList{"OK"});
        EXPECT_TRUE(controller.generatedPassword().isNull());
    }
    // The refused exclusions were not stored.
    EXPECT_EQ(UserPreferences::dadiDazizuvExclusions(), "1Il0oO");
}

// 30 is over the memory aid limit of 25 but passes with type 0, the default. The length is stored
// even though the window is closed without Insert.
TEST_F(GeneratePasswordWindowTest, LongPasswordsAreFineWithoutAMemoryAid)
{
    GeneratePasswordController controller;
    seams.modal.expect([&](QDialog& window) {
        expandOptions(window);
        control<QLineEdit>(window, "passwordLengthTextField")->setText("30");
        click(window, "generateButton");
        EXPECT_EQ(password(window).size(), 30);
        window.close();
    });
    controller.showGeneratePasswordWindow();
    EXPECT_EQ(UserPreferences::dadiDazizuvLength(), 30);
}

// The exclusions field needs its box ticked and a memory aid type that permits exclusions. Type 2
// disables both the box and the field; type 0 brings both back enabled with no new click, so the
// tick has survived.
TEST_F(GeneratePasswordWindowTest, PronounceablePasswordShowsItsSyllablesAndSwitchingBackHidesThem)
{
    GeneratePasswordController controller;
    seams.modal.expect([&](QDialog& window) {
        expandOptions(window);
        auto* exclusionsButton = control<QCheckBox>(window, "exclusionsButton");
        auto* exclusionsField = control<QLineEdit>(window, "exclusionsTextField");
        EXPECT_TRUE(exclusionsButton->isEnabled());
        EXPECT_FALSE(exclusionsField->isEnabled());
        setChecked(window, "exclusionsButton", true);
        EXPECT_TRUE(exclusionsField->isEnabled());

        chooseType(window, 2);
        EXPECT_TRUE(expanded(window, "memoryAidCollapsibleBox"));
        EXPECT_FALSE(exclusionsButton->isEnabled());
        EXPECT_FALSE(exclusionsField->isEnabled());
        control<QLineEdit>(window, "passwordLengthTextField")->setText("12");
        click(window, "generateButton");
        const QString made = password(window);
        const QString aid = memoryAid(window);
        // Length 12 means 9 letters and 3 digits here. An aid such as tor-ban-kep-482 belongs to
        // torbankep482: taking the hyphens out of the one must give the other.
        EXPECT_TRUE(QRegularExpression("^[a-zA-Z]{9}[0-9]{3}$").match(made).hasMatch()) << made.toStdString();
        // The syllables joined are the letters of the password.
        EXPECT_TRUE(QRegularExpression("^[a-zA-Z]+(-[a-zA-Z]+)+-[0-9]{3}$").match(aid).hasMatch()) << aid.toStdString();
        EXPECT_EQ(QString(aid).remove('-'), made);
        EXPECT_EQ(controller.generatedMemoryAid(), aid);

        chooseType(window, 0);
        EXPECT_FALSE(expanded(window, "memoryAidCollapsibleBox"));
        EXPECT_TRUE(memoryAid(window).isEmpty());
        EXPECT_TRUE(exclusionsButton->isEnabled());
        EXPECT_TRUE(exclusionsField->isEnabled());
        window.close();
    });
    controller.showGeneratePasswordWindow();
    EXPECT_EQ(UserPreferences::dadiDazizuvMemoryAid(), 0);
}

// Changes options through one controller and reads them back through a second. The inner block
// destroys the first, so the values can reach the second only through the preferences. Reset is
// then checked on the controls and in the store.
TEST_F(GeneratePasswordWindowTest, OptionsRoundTripThroughTheControls)
{
    {
        GeneratePasswordController controller;
        seams.modal.expect([&](QDialog& window) {
            expandOptions(window);
            setChecked(window, "lowercaseButton", false);
            setChecked(window, "uppercaseButton", true);
            setChecked(window, "numbersButton", false);
            setChecked(window, "punctuationButton", true);
            typeInto(window, "punctuationTextField", "#$%");
            setChecked(window, "exclusionsButton", true);
            typeInto(window, "exclusionsTextField", "ABC");
            control<QSpinBox>(window, "passwordLengthStepper")->setValue(20);
            EXPECT_EQ(control<QLineEdit>(window, "passwordLengthTextField")->text(), "20");
            setChecked(window, "copyMemoryAidButton", false);
            click(window, "generateButton");
            // The pool is A to Z plus #$% less the excluded ABC, so 23 letters and 3 signs; a
            // lower-case letter, a digit or one of A, B and C would fail the match.
            EXPECT_TRUE(QRegularExpression("^[D-Z#$%]{20}$").match(password(window)).hasMatch())
                << password(window).toStdString();
            window.close();
        });
        controller.showGeneratePasswordWindow();
    }
    EXPECT_FALSE(UserPreferences::dadiDazizuvAllowLowercase());
    EXPECT_TRUE(UserPreferences::dadiDazizuvAllowUppercase());
    EXPECT_FALSE(UserPreferences::dadiDazizuvAllowNumbers());
    EXPECT_TRUE(UserPreferences::dadiDazizuvAllowPunctuation());
    EXPECT_TRUE(UserPreferences::dadiDazizuvAllowExclusions());
    EXPECT_EQ(UserPreferences::dadiDazizuvPunctuation(), "#$%");
    EXPECT_EQ(UserPreferences::dadiDazizuvExclusions(), "ABC");
    EXPECT_EQ(UserPreferences::dadiDazizuvLength(), 20);
    EXPECT_FALSE(UserPreferences::dadiDazizuvCopyMemoryAid());
    // Upper-case 2, punctuation 8 and exclusions 16 add up to 26; bits 1 and 4 are missing because
    // lower-case and numbers were turned off.
    EXPECT_EQ(GeneratePasswordController::allowedCharactersFlags(), 2u | 8u | 16u);

    UserPreferences::setDadiDazizuvMemoryAid(3);
    GeneratePasswordController controller;
    // Follows the copy option unticked in the first window, and is answered before this controller
    // has shown one.
    EXPECT_FALSE(controller.appendMemoryAidToNote());
    seams.modal.expect([&](QDialog& window) {
        expandOptions(window);
        EXPECT_FALSE(control<QCheckBox>(window, "lowercaseButton")->isChecked());
        EXPECT_TRUE(control<QCheckBox>(window, "uppercaseButton")->isChecked());
        EXPECT_EQ(control<QLineEdit>(window, "punctuationTextField")->text(), "#$%");
        EXPECT_EQ(control<QLineEdit>(window, "exclusionsTextField")->text(), "ABC");
        EXPECT_EQ(control<QLineEdit>(window, "passwordLengthTextField")->text(), "20");
        EXPECT_EQ(control<QComboBox>(window, "memoryAidTypePopUp")->currentIndex(), 3);
        EXPECT_TRUE(expanded(window, "memoryAidCollapsibleBox"));
        EXPECT_FALSE(control<QCheckBox>(window, "copyMemoryAidButton")->isChecked());

        // Reset acts on the open window at once: the type goes from 3 to 0, which folds the aid
        // box, and the length from 20 to 14.
        click(window, "resetToDefaultsButton");
        EXPECT_FALSE(expanded(window, "memoryAidCollapsibleBox"));
        EXPECT_TRUE(control<QCheckBox>(window, "lowercaseButton")->isChecked());
        EXPECT_EQ(control<QLineEdit>(window, "passwordLengthTextField")->text(), "14");
        EXPECT_EQ(control<QComboBox>(window, "memoryAidTypePopUp")->currentIndex(), 0);
        window.close();
    });
    controller.showGeneratePasswordWindow();
    // In the order of kKeys. Both sides are compared as text, so a number or flag that the store
    // hands back as a string still matches.
    const QVariantList defaults = {14, true, true, true, false, false, "!@#$^&*()", "1Il0oO", 0, false, true};
    for (int i = 0; i < kKeys.size(); ++i) {
        const QVariant stored = UserPreferences::value(kKeys[i]);
        EXPECT_EQ(stored.toString(), defaults[i].toString()) << kKeys[i].toStdString();
    }
}

// The constructor converts the older pair, type 3 with the warped flag set, to type 4 and clears
// the flag, with no window shown. Type 3 with the flag off stays 3, as the round-trip test relies
// on.
TEST_F(GeneratePasswordWindowTest, TheOlderWarpedDictionaryTypeBecomesTypeFour)
{
    UserPreferences::setDadiDazizuvMemoryAid(3);
    UserPreferences::setDadiDazizuvWarped(true);
    GeneratePasswordController controller;
    EXPECT_EQ(UserPreferences::dadiDazizuvMemoryAid(), 4);
    EXPECT_FALSE(UserPreferences::dadiDazizuvWarped());
}

// Covers both outcomes of the one-step generation. Success gives a password of the stored length,
// an aid and error code 0; an empty pool gives a null password, code 12 and the text the window's
// alert shows, and leaves the caller's aid untouched.
TEST_F(GeneratePasswordWindowTest, GenerationFromPreferencesNeedsNoWindow)
{
    UserPreferences::setDadiDazizuvMemoryAid(3);
    UserPreferences::setDadiDazizuvLength(10);
    GeneratePasswordController controller;
    QString aid;
    ErrorObject error;
    const QString made = controller.generatePasswordFromPreferences(&aid, &error);
    EXPECT_EQ(made.size(), 10);
    EXPECT_FALSE(aid.isEmpty());
    EXPECT_EQ(error.code(), 0);
    EXPECT_FALSE(controller.isVisible());

    for (const char* key : {"DadiDazizuvAllowUppercase", "DadiDazizuvAllowLowercase", "DadiDazizuvAllowNumbers"})
        UserPreferences::setValue(key, false);
    aid = "kept";
    EXPECT_TRUE(controller.generatePasswordFromPreferences(&aid, &error).isNull());
    EXPECT_EQ(error.code(), 12);
    EXPECT_EQ(error.domain(), GeneratePassword::kErrorDomain);
    EXPECT_EQ(error.localizedDescription(),
              "No characters are allowed. Please choose some of the \"Allowed Characters\" options.");
    EXPECT_EQ(aid, "kept");
}

// Leaving the length field while it is empty raises one alert and pulls the focus back; with 8 in
// it the focus may leave. The final count of one shows that neither the second move nor closing
// raised another.
TEST_F(GeneratePasswordWindowTest, AnEmptyLengthKeepsTheFocus)
{
    GeneratePasswordController controller;
    seams.alerts.expect("Invalid Password Length");
    seams.modal.expect([&](QDialog& window) {
        // A widget gets the keyboard focus only in the active window, and activation can arrive
        // late, hence the wait below.
        window.activateWindow();
        expandOptions(window);
        auto* length = control<QLineEdit>(window, "passwordLengthTextField");
        length->setFocus();
        ASSERT_TRUE(waitUntil([&] { return length->hasFocus(); }));
        length->clear();
        // A disabled widget cannot take the focus, so the field is enabled by hand, whatever the
        // punctuation option says, to give the focus somewhere to go.
        control<QLineEdit>(window, "punctuationTextField")->setEnabled(true);
        control<QLineEdit>(window, "punctuationTextField")->setFocus();
        ASSERT_EQ(seams.alerts.shown().size(), 1);
        EXPECT_EQ(seams.alerts.shown().last().informativeText, "The password length must be greater than zero.");
        EXPECT_TRUE(waitUntil([&] { return length->hasFocus(); }));
        length->setText("8");
        control<QLineEdit>(window, "punctuationTextField")->setFocus();
        EXPECT_TRUE(waitUntil([&] { return !length->hasFocus(); }));
        window.close();
    });
    controller.showGeneratePasswordWindow();
    EXPECT_EQ(seams.alerts.shown().size(), 1);
}

// Expanding must push the help button down and grow the window by the same distance, and
// collapsing must restore both exactly. Positions are read right after each click with no wait, so
// the box has to reach its final size within the click.
TEST_F(GeneratePasswordWindowTest, DiscloseButtonShowsAndHidesTheOptions)
{
    GeneratePasswordController controller;
    seams.modal.expect([&](QDialog& window) {
        auto* label = control<QLabel>(window, "discloseOptionsTextField");
        auto* generate = control<QPushButton>(window, "generateButton");
        auto* help = control<QPushButton>(window, "helpButton");
        const int collapsedHelpY = help->y();
        const int collapsedHeight = window.height();
        EXPECT_EQ(label->text(), "Click to show advanced password options");
        EXPECT_FALSE(control<QCheckBox>(window, "lowercaseButton")->isVisible());
        QTest::mouseClick(control<QToolButton>(window, "discloseOptionsButton"), Qt::LeftButton);
        EXPECT_TRUE(expanded(window, "optionsCollapsibleBox"));
        EXPECT_EQ(label->text(), "Click to hide advanced password options");
        EXPECT_TRUE(control<QCheckBox>(window, "lowercaseButton")->isVisible());
        const int moved = help->y() - collapsedHelpY;
        EXPECT_GT(moved, 0);
        EXPECT_EQ(window.height() - collapsedHeight, moved);
        EXPECT_LT(generate->y(), control<QWidget>(window, "optionsCollapsibleBox")->y());
        QTest::mouseClick(control<QToolButton>(window, "discloseOptionsButton"), Qt::LeftButton);
        EXPECT_FALSE(expanded(window, "optionsCollapsibleBox"));
        EXPECT_EQ(label->text(), "Click to show advanced password options");
        EXPECT_EQ(help->y(), collapsedHelpY);
        EXPECT_EQ(window.height(), collapsedHeight);
        window.close();
    });
    controller.showGeneratePasswordWindow();
}

// The help browser outlasts the dialog that opened it, so the test closes it itself to keep it
// from staying open into later tests.
TEST_F(GeneratePasswordWindowTest, HelpOpensTheGeneratorSection)
{
    GeneratePasswordController controller;
    seams.modal.expect([&](QDialog& window) {
        click(window, "helpButton");
        window.close();
    });
    controller.showGeneratePasswordWindow();
    ASSERT_NE(HelpBook::browser(), nullptr);
    EXPECT_TRUE(HelpBook::browser()->isVisible());
    EXPECT_EQ(HelpBook::browser()->source().fragment(), "using-dadidazizuv");
    HelpBook::closeHelp();
}

// Renders the controller without showing it and samples a pixel near the top left corner. Dark
// means a lightness below one half: 30 of 255 is about 0.12, so the plain palette colour is
// expected. Putting the old palette back must give the same light pixel, so nothing of the dark
// look may linger.
TEST_F(GeneratePasswordWindowTest, LightAppearanceGetsTheBluePatternAndDarkTheStandardColour)
{
    GeneratePasswordController controller;
    controller.resize(460, 300);
    const auto corner = [&controller] { return controller.grab().toImage().pixelColor(4, 4); };
    const QColor light = corner();
    EXPECT_GT(light.blue(), light.red() + 15) << light.name().toStdString();
    EXPECT_FALSE(controller.usesDarkAppearance());
    const QPalette original = controller.palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    controller.setPalette(dark);
    EXPECT_TRUE(controller.usesDarkAppearance());
    EXPECT_EQ(corner(), QColor(30, 30, 30));
    controller.setPalette(original);
    EXPECT_EQ(corner(), light);
}

TEST_F(GeneratePasswordWindowTest, ScreenshotWithPasswordMemoryAidAndOptions)
{
    UserPreferences::setDadiDazizuvMemoryAid(2);
    UserPreferences::setDadiDazizuvLength(12);
    GeneratePasswordController controller;
    seams.modal.expect([&](QDialog& window) {
        expandOptions(window);
        click(window, "generateButton");
        ASSERT_FALSE(memoryAid(window).isEmpty());
        QString path;
        EXPECT_TRUE(grabToPng(window, "GeneratePasswordWindow", &path)) << path.toStdString();
        // The password field shows text, not a flat box.
        const QImage image(path);
        // geometry() is relative to the field's parent but is used here as picture pixels, so the
        // field must sit directly in the window and the picture must have one pixel per unit.
        const QRect field = control<QLineEdit>(window, "passwordTextField")->geometry();
        QSet<QRgb> colours;
        for (int y = field.top(); y <= field.bottom(); ++y)
            for (int x = field.left(); x <= field.right(); ++x)
                colours.insert(image.pixel(x, y));
        // A flat box has one colour, or two with a plain frame; drawn text brings in more.
        EXPECT_GT(colours.size(), 2);
        window.close();
    });
    controller.showGeneratePasswordWindow();
}

} // namespace
