/*
 * Runs the modal dialog that makes a password from options kept in UserPreferences. Check boxes
 * and the memory aid pop-up store their preference as soon as they change; length, punctuation and
 * exclusions are stored when Generate is pressed and their check passes. Generation then reads the
 * preferences and not the controls, so storing has to come first. showGeneratePasswordWindow
 * prepares the window, runs it and tells whether a password was inserted. The result stays in the
 * members until the next generation or the destructor clears it.
 */
#include "passgen/window/GeneratePasswordController.h"

#include "ui_GeneratePasswordWindow.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/HelpBook.h"
#include "appkit/UserPreferences.h"
#include "base/QtStrings.h"
#include "passgen/GeneratePassword.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIntValidator>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPixmap>
#include <QTimer>

namespace {

// These bits are or-ed together by allowedCharactersFlags and handed to generatePasswordType, so
// each needs its own power of two. Lower case, numbers and exclusions together give 1 + 4 + 16 =
// 21.
constexpr uint32_t kLowercase = 1;
constexpr uint32_t kUppercase = 2;
constexpr uint32_t kNumbers = 4;
constexpr uint32_t kPunctuation = 8;
constexpr uint32_t kExclusions = 16;
// The field's validator admits numbers up to 999, so 101 to 999 can be typed and are refused when
// Generate is pressed.
constexpr int kMaximumLength = 100;

// Inconsolata at semibold, or the system's fixed font where the family is missing.
QFont passwordFont(int points)
{
    QFont font("Inconsolata");
    font.setWeight(QFont::DemiBold);
    font.setPointSize(points);
    // Qt quietly substitutes another font when the family is missing. QFontInfo reports the family
    // really in use, so a differing name reveals the substitution.
    if (QFontInfo(font).family().compare("Inconsolata", Qt::CaseInsensitive) != 0) {
        // The assignment replaces the whole font, size included, so the size has to be set again.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(points);
    }
    return font;
}

// A box already in the wanted state is left alone, so switching between two memory aid types
// doesn't expand it a second time.
void showBox(CollapsibleBox& box, bool expand)
{
    if (box.isExpanded() == expand)
        return;
    box.setExpanded(expand);
}

} // namespace

// The order matters: setupUi creates the widgets that the rest uses, and checkMemoryAid converts
// the stored type before loadOptions shows it. The signals are already connected when loadOptions
// runs, which is why it blocks them.
GeneratePasswordController::GeneratePasswordController(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::GeneratePasswordWindow>())
{
    m_ui->setupUi(this);
    // With the width fixed, just the height changes as the boxes open and close.
    setFixedWidth(width());
    checkMemoryAid();

    m_ui->passwordTextField->setFont(passwordFont(15));
    m_ui->exclusionsTextField->setFont(passwordFont(13));
    m_ui->passwordLengthTextField->setValidator(new QIntValidator(0, 999, this));
    // Lets eventFilter see the field lose the focus, which is when an empty length is caught.
    m_ui->passwordLengthTextField->installEventFilter(this);
    for (CollapsibleBox* box : {m_ui->memoryAidCollapsibleBox, m_ui->optionsCollapsibleBox}) {
        box->setOtherFrameSize(box->size());
        box->setAnimationDelegate(this);
    }
    m_ui->generateButton->setDefault(true);
    m_ui->generateButton->setAutoDefault(true);

    connect(m_ui->generateButton, &QPushButton::clicked, this,
            &GeneratePasswordController::pressGeneratePasswordButton);
    connect(m_ui->insertAndCloseButton, &QPushButton::clicked, this,
            &GeneratePasswordController::pressInsertAndCloseButton);
    connect(m_ui->discloseOptionsButton, &QToolButton::clicked, this,
            &GeneratePasswordController::pressDiscloseOptionsButton);
    // Reacts to index changes from the user. loadOptions blocks the signal, so it has to bring the
    // dependent controls up to date itself.
    connect(m_ui->memoryAidTypePopUp, &QComboBox::currentIndexChanged, this, [this] {
        UserPreferences::setDadiDazizuvMemoryAid(memoryAidType());
        selectedMemoryAidOption();
    });
    connect(m_ui->passwordLengthStepper, &QSpinBox::valueChanged, this,
            &GeneratePasswordController::stepPasswordLength);
    // textEdited reports typing but not setText, so the stepper's own updates don't come back
    // here. The blocker stops the other direction: clearing the field makes toInt return 0, and
    // the stepper's valueChanged would otherwise put a number into the field while the user is
    // still typing.
    connect(m_ui->passwordLengthTextField, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QSignalBlocker blocker(m_ui->passwordLengthStepper);
        m_ui->passwordLengthStepper->setValue(text.toInt());
    });
    connect(m_ui->resetToDefaultsButton, &QPushButton::clicked, this,
            &GeneratePasswordController::resetOptionsToDefault);
    connect(m_ui->helpButton, &QPushButton::clicked, this, &GeneratePasswordController::getHelp);

    // The check boxes are bound to their preferences.
    const auto bind = [this](QCheckBox* button, void (*store)(bool)) {
        connect(button, &QCheckBox::toggled, this, [this, store](bool on) {
            store(on);
            m_ui->punctuationTextField->setEnabled(m_ui->punctuationButton->isChecked());
            setExclusionsEnabledState();
        });
    };
    bind(m_ui->lowercaseButton, &UserPreferences::setDadiDazizuvAllowLowercase);
    bind(m_ui->uppercaseButton, &UserPreferences::setDadiDazizuvAllowUppercase);
    bind(m_ui->numbersButton, &UserPreferences::setDadiDazizuvAllowNumbers);
    bind(m_ui->punctuationButton, &UserPreferences::setDadiDazizuvAllowPunctuation);
    bind(m_ui->exclusionsButton, &UserPreferences::setDadiDazizuvAllowExclusions);
    bind(m_ui->copyMemoryAidButton, &UserPreferences::setDadiDazizuvCopyMemoryAid);

    loadOptions();
}

GeneratePasswordController::~GeneratePasswordController() { clearResults(); }

// Reads the stored preferences and no control of the window. The two agree while the window is
// open, because a toggled box stores its value at once.
uint32_t GeneratePasswordController::allowedCharactersFlags()
{
    uint32_t flags = 0;
    if (UserPreferences::dadiDazizuvAllowLowercase())
        flags |= kLowercase;
    if (UserPreferences::dadiDazizuvAllowUppercase())
        flags |= kUppercase;
    if (UserPreferences::dadiDazizuvAllowNumbers())
        flags |= kNumbers;
    if (UserPreferences::dadiDazizuvAllowPunctuation())
        flags |= kPunctuation;
    if (UserPreferences::dadiDazizuvAllowExclusions())
        flags |= kExclusions;
    return flags;
}

// Turns the stored pair of type 3 and the warped flag into type 4 alone. Clearing the flag makes a
// repeated run do nothing, and type 3 without the flag stays as it is.
void GeneratePasswordController::checkMemoryAid()
{
    if (UserPreferences::dadiDazizuvMemoryAid() == 3 && UserPreferences::dadiDazizuvWarped()) {
        UserPreferences::setDadiDazizuvMemoryAid(4);
        UserPreferences::setDadiDazizuvWarped(false);
    }
}

// Copies the preferences into the controls with the change signals blocked, so that loading
// doesn't run the handlers that store values or rearrange the window. Whatever those handlers
// would have enabled or disabled is therefore set here by hand.
void GeneratePasswordController::loadOptions()
{
    // Without this blocker setValue would run stepPasswordLength, which would overwrite the text
    // set just before with the stepper's value, cut to the stepper's range.
    const QSignalBlocker lengthBlocker(m_ui->passwordLengthStepper);
    const int length = UserPreferences::dadiDazizuvLength();
    m_ui->passwordLengthTextField->setText(QString::number(length));
    m_ui->passwordLengthStepper->setValue(length);
    const std::pair<QCheckBox*, bool> checks[] = {
        {m_ui->lowercaseButton, UserPreferences::dadiDazizuvAllowLowercase()},
        {m_ui->uppercaseButton, UserPreferences::dadiDazizuvAllowUppercase()},
        {m_ui->numbersButton, UserPreferences::dadiDazizuvAllowNumbers()},
        {m_ui->punctuationButton, UserPreferences::dadiDazizuvAllowPunctuation()},
        {m_ui->exclusionsButton, UserPreferences::dadiDazizuvAllowExclusions()},
        {m_ui->copyMemoryAidButton, UserPreferences::dadiDazizuvCopyMemoryAid()},
    };
    for (const auto& [button, on] : checks) {
        const QSignalBlocker blocker(button);
        button->setChecked(on);
    }
    m_ui->punctuationTextField->setText(UserPreferences::dadiDazizuvPunctuation());
    m_ui->exclusionsTextField->setText(UserPreferences::dadiDazizuvExclusions());
    m_ui->punctuationTextField->setEnabled(m_ui->punctuationButton->isChecked());
    {
        const QSignalBlocker blocker(m_ui->memoryAidTypePopUp);
        // A stored value outside the list still selects an entry: 7 shows as 4 and -1 as 0.
        m_ui->memoryAidTypePopUp->setCurrentIndex(std::clamp(UserPreferences::dadiDazizuvMemoryAid(), 0, 4));
    }
    // Has to come last, as it reads both the pop-up and the exclusions check box set above.
    setExclusionsEnabledState();
}

// Zero is the random type, which takes exclusions and has no memory aid; other values use a memory
// aid.
int GeneratePasswordController::memoryAidType() const { return m_ui->memoryAidTypePopUp->currentIndex(); }

bool GeneratePasswordController::appendMemoryAidToNote() { return UserPreferences::dadiDazizuvCopyMemoryAid(); }

// Takes its inputs from the preferences alone, so generatePassword must store the edited fields
// before calling it. Failure is a null string, and error is filled in just then and may be null if
// the caller doesn't want the reason.
QString GeneratePasswordController::generatePasswordFromPreferences(QString* memoryAid, ErrorObject* error)
{
    PasswordGeneratorError failure;
    QString password = GeneratePassword::generatePasswordType(
        UserPreferences::dadiDazizuvMemoryAid(), allowedCharactersFlags(), UserPreferences::dadiDazizuvPunctuation(),
        UserPreferences::dadiDazizuvExclusions(), UserPreferences::dadiDazizuvLength(), memoryAid, &failure);
    if (password.isNull() && error)
        *error = ErrorObject(failure.domain, failure.code,
                             {{ErrorObject::localizedDescriptionKey, failure.localizedDescription}});
    return password;
}

// Blocks until the window is closed and returns true when the user chose to insert and a password
// exists. The caller finds it in the members afterwards.
bool GeneratePasswordController::showGeneratePasswordWindow()
{
    m_ui->passwordTextField->clear();
    m_ui->memoryAidTextField->clear();
    m_insertPasswordPressed = false;
    // Stays disabled until a generation succeeds, so a result kept from an earlier showing can't
    // be inserted by opening the window again.
    m_ui->insertAndCloseButton->setEnabled(false);
    loadOptions();
    // loadOptions blocked the pop-up's signal, so the memory aid box has to be matched to the type
    // here.
    toggleMemoryAidExpandState(UserPreferences::dadiDazizuvMemoryAid() != 0);
    toggleOptionsExpandState(false);
    // setChecked doesn't emit clicked, so pressDiscloseOptionsButton won't run; the arrow and the
    // box are set separately.
    m_ui->discloseOptionsButton->setChecked(false);
    m_ui->discloseOptionsButton->setArrowType(Qt::RightArrow);
    m_ui->passwordLengthTextField->setFocus();
    const bool inserted = AppSeams::modalRunner().runModal(*this);
    hide();
    // The null test covers a failed generation after a successful one: the insert button is still
    // enabled then, but generatePassword has already cleared the stored password.
    return inserted && !m_generatedPassword.isNull();
}

// Ends the modal run. The result depends on m_insertPasswordPressed, so pressInsertAndCloseButton
// sets that flag before calling here.
void GeneratePasswordController::closePasswordGeneratorWindow()
{
    done(m_insertPasswordPressed ? QDialog::Accepted : QDialog::Rejected);
}

// Closing from the window frame leaves by the same route; without a press on the insert button the
// result is Rejected.
void GeneratePasswordController::closeEvent(QCloseEvent* event)
{
    closePasswordGeneratorWindow();
    event->accept();
}

void GeneratePasswordController::pressGeneratePasswordButton()
{
    m_ui->passwordTextField->clear();
    m_ui->memoryAidTextField->clear();
    generatePassword();
}

void GeneratePasswordController::pressInsertAndCloseButton()
{
    m_insertPasswordPressed = true;
    closePasswordGeneratorWindow();
}

void GeneratePasswordController::pressDiscloseOptionsButton()
{
    // By the time clicked arrives the button has already switched, so isChecked gives the new
    // state and not the old one.
    const bool expand = m_ui->discloseOptionsButton->isChecked();
    m_ui->discloseOptionsButton->setArrowType(expand ? Qt::DownArrow : Qt::RightArrow);
    toggleOptionsExpandState(expand);
}

void GeneratePasswordController::selectedMemoryAidOption()
{
    setExclusionsEnabledState();
    toggleMemoryAidExpandState(memoryAidType() != 0);
}

// setText doesn't emit textEdited, so the stepper and the field don't keep setting each other off.
void GeneratePasswordController::stepPasswordLength()
{
    m_ui->passwordLengthTextField->setText(QString::number(m_ui->passwordLengthStepper->value()));
}

// Restores the preferences first and then reloads the controls from them, which keeps loadOptions
// the one place that fills the controls.
void GeneratePasswordController::resetOptionsToDefault()
{
    UserPreferences::setDefaultDadiDazizuvLength();
    UserPreferences::setDefaultDadiDazizuvAllowUppercase();
    UserPreferences::setDefaultDadiDazizuvAllowLowercase();
    UserPreferences::setDefaultDadiDazizuvAllowNumbers();
    UserPreferences::setDefaultDadiDazizuvAllowPunctuation();
    UserPreferences::setDefaultDadiDazizuvAllowExclusions();
    UserPreferences::setDefaultDadiDazizuvPunctuation();
    UserPreferences::setDefaultDadiDazizuvExclusions();
    UserPreferences::setDefaultDadiDazizuvMemoryAid();
    UserPreferences::setDefaultDadiDazizuvWarped();
    UserPreferences::setDefaultDadiDazizuvCopyMemoryAid();
    loadOptions();
    // The reload ran with the pop-up's signal blocked, so selectedMemoryAidOption did not close
    // the box.
    toggleMemoryAidExpandState(false);
}

void GeneratePasswordController::getHelp() { HelpBook::showHelp("using-dadidazizuv"); }

// Exclusions apply to the random type alone, and their text field also needs its check box ticked.
// generatePassword relies on this state: with type 2 the field is disabled even if the box is
// ticked, so the exclusions are neither checked nor stored.
void GeneratePasswordController::setExclusionsEnabledState()
{
    const bool random = memoryAidType() == 0;
    m_ui->exclusionsButton->setEnabled(random);
    m_ui->exclusionsTextField->setEnabled(random && m_ui->exclusionsButton->isChecked());
}

void GeneratePasswordController::showAlert(const QString& message, const QString& informative)
{
    Alert alert = Alert::alertWithTitle(message, informative, tr("OK"), QString());
    alert.parentWindow = this;
    alert.runModal();
}

// The members end up as null strings, not merely empty ones, because showGeneratePasswordWindow
// takes null to mean that there is no password.
void GeneratePasswordController::clearResults()
{
    wipeString(m_generatedPassword);
    wipeString(m_generatedMemoryAid);
    m_generatedPassword = QString();
    m_generatedMemoryAid = QString();
}

// Checks the inputs one after another and stores each as it passes, then generates from the
// preferences. The first failed check shows an alert and ends the attempt, but values stored
// before it stay: good punctuation with a length of 0 still updates the punctuation.
void GeneratePasswordController::generatePassword()
{
    // The enabled state stands for the option being switched on, so a disabled field may be empty
    // without an alert.
    if (m_ui->punctuationTextField->isEnabled()) {
        const QString punctuation = m_ui->punctuationTextField->text();
        if (punctuation.isEmpty()) {
            showAlert(tr("Enter punctuation to be included in the password."),
                      "You have chosen to include punctuation in the password but didn't enter the punctuation to "
                      "include. Please enter the punctuation to be included or turn off the punctuation option.");
            return;
        }
        UserPreferences::setDadiDazizuvPunctuation(punctuation);
    }
    if (m_ui->exclusionsTextField->isEnabled()) {
        const QString exclusions = m_ui->exclusionsTextField->text();
        if (exclusions.isEmpty()) {
            showAlert(tr("Enter excluded characters to be removed from the allowed pool of characters."),
                      "You have chosen to exclude characters from the pool of allowed characters but didn't enter any "
                      "characters to exclude. Please enter alphanumeric characters to be excluded or turn off the "
                      "exclusion option.");
            return;
        }
        UserPreferences::setDadiDazizuvExclusions(exclusions);
    }
    // toInt returns 0 for empty or unreadable text, so the lower limit also refuses a blank field.
    const int length = m_ui->passwordLengthTextField->text().toInt();
    if (length < 1 || length > kMaximumLength) {
        showAlert(tr("The password length is invalid."), "Please enter a length for the password before continuing.");
        return;
    }
    UserPreferences::setDadiDazizuvLength(length);
    const int minimum = GeneratePassword::minimumMemoryAidPasswordLength();
    const int maximum = GeneratePassword::maximumMemoryAidPasswordLength();
    // Word-based types have limits of their own, asked from GeneratePassword, which apply on top
    // of the general 1 to 100.
    if (memoryAidType() != 0 && (length < minimum || length > maximum)) {
        showAlert(length > maximum ? tr("Password is too long.") : tr("Password is too short."),
                  QString::asprintf("When using a memory aid, the password must be between %d and %d characters. "
                                    "Please change the password length before continuing.",
                                    minimum, maximum));
        return;
    }

    // Done before generating, so that a failure leaves a null password behind and not the previous
    // one.
    clearResults();
    QString memoryAid;
    ErrorObject error;
    QString password = generatePasswordFromPreferences(&memoryAid, &error);
    if (password.isNull()) {
        showAlert(tr("Could not generate a password"), error.localizedDescription());
        return;
    }
    m_generatedPassword = password;
    m_ui->passwordTextField->setText(password);
    wipeString(password);
    // When no aid comes back, m_generatedMemoryAid keeps the null value that clearResults gave it.
    if (!memoryAid.isEmpty()) {
        m_generatedMemoryAid = memoryAid;
        m_ui->memoryAidTextField->setText(memoryAid);
        wipeString(memoryAid);
    }
    // Reached after a successful generation alone; no other line enables this button.
    m_ui->insertAndCloseButton->setEnabled(true);
}

// Closing the box also empties the visible aid, even if the box was closed already. The stored
// m_generatedMemoryAid is not touched.
void GeneratePasswordController::toggleMemoryAidExpandState(bool expand)
{
    CollapsibleBox& box = *m_ui->memoryAidCollapsibleBox;
    if (!expand)
        m_ui->memoryAidTextField->clear();
    showBox(box, expand);
}

void GeneratePasswordController::toggleOptionsExpandState(bool expand)
{
    m_ui->discloseOptionsTextField->setText(expand ? tr("Click to hide advanced password options")
                                                   : tr("Click to show advanced password options"));
    showBox(*m_ui->optionsCollapsibleBox, expand);
}

// Called for a box that is about to change size. It resizes the window and runs the animation
// itself, then returns false so that the box doesn't start one of its own.
bool GeneratePasswordController::collapsibleBoxShouldAnimateToFrame(CollapsibleBox& box, const QRect& targetFrame,
                                                                    bool expanding)
{
    // The move blocks until done, as the window's later steps expect the final layout.
    const int heightChange = targetFrame.height() - box.height();
    if (expanding)
        box.show();
    // A growing window is enlarged before the animation, so the siblings have room to move into. A
    // box going from 20 to 140 high makes the window 120 taller first; the way back gives -120,
    // and the window shrinks after the animation, when the space is free.
    if (heightChange > 0)
        resize(width(), height() + heightChange);
    QEventLoop loop;
    QAbstractAnimation* animation = CollapsibleBox::animateViewAndSiblings(box, targetFrame);
    // Must be connected before the loop starts, since finished is what ends the loop.
    connect(animation, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    // Clicks and keys wait until the loop is over, so no button can be pressed while the layout is
    // half moved.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (heightChange < 0)
        resize(width(), height() + heightChange);
    return false;
}

// Refuses an empty field and nothing else. The range is left to generatePassword, so 250 passes
// here and is refused there.
bool GeneratePasswordController::lengthFieldShouldEndEditing()
{
    if (!m_ui->passwordLengthTextField->text().isEmpty())
        return true;
    showAlert(tr("Invalid Password Length"), "The password length must be greater than zero.");
    return false;
}

bool GeneratePasswordController::eventFilter(QObject* watched, QEvent* event)
{
    // Only a move to another control of the window ends the editing; the window losing the focus
    // (another window, a menu, closing) does not.
    const auto endsEditing = [this, event] {
        // The cast is valid for focus events alone. The condition below therefore tests for
        // FocusOut before it calls this lambda, and that order must stay.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        return isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    if (watched == m_ui->passwordLengthTextField && event->type() == QEvent::FocusOut && !m_checkingLength &&
        endsEditing()) {
        // The alert takes the focus itself, and the flag keeps focus changes during it from
        // opening a second alert.
        m_checkingLength = true;
        if (!lengthFieldShouldEndEditing()) {
            // The alert may have moved the focus too; give it back once the focus change is over.
            QTimer::singleShot(0, this, [this] {
                // The focus returns before the flag is dropped, so the check stays off until the
                // field has it again. With this as the timer's context, the call is cancelled if
                // the dialog is destroyed first.
                m_ui->passwordLengthTextField->setFocus();
                m_checkingLength = false;
            });
        } else {
            m_checkingLength = false;
        }
    }
    // The event is passed on in every case: the filter watches the focus change and doesn't
    // swallow it.
    return QDialog::eventFilter(watched, event);
}

void GeneratePasswordController::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

bool GeneratePasswordController::usesDarkAppearance() const
{
    // Lightness runs from 0 for black to 1 for white, so a window colour of #333333 gives 0.2 and
    // counts as dark.
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void GeneratePasswordController::paintEvent(QPaintEvent* event)
{
    // Light gets the blue pattern, dark the standard window colour; decided at every paint, so a
    // palette change is followed at once.
    if (!usesDarkAppearance()) {
        // Loaded at the first light paint and kept, so later paints don't read the image again.
        static const QPixmap pattern(":/passgen/BlueBackground.png");
        // The temporary painter ends with this statement, before the base class paints; a widget
        // can have just one active painter at a time.
        QPainter(this).fillRect(rect(), QBrush(pattern));
    }
    QDialog::paintEvent(event);
}
