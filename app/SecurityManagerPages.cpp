// The security manager's pages, built once when the window is made; each is set up again
// whenever it is shown.
#include "app/SecurityManagerController.h"

#include "appkit/widgets/VelmoTextFieldFormatter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Handed to the formatter as the longest text for the password fields. The safe-location field
// uses the same limit, so changing it affects more than passwords.
constexpr int kPasswordLimit = 255;
// Handed only to the hint fields that addPasswordFields() makes; the hint labels shown elsewhere
// are not cut to this length.
constexpr int kHintLimit = 31;

// Makes a page without a parent; buildPages() gives it one when it adds the page to the stack. The
// new layout installs itself on the widget, which is why its pointer is not kept. The other
// helpers reach it again through layout() or layoutOf().
QWidget* page(const char* name)
{
    auto* widget = new QWidget;
    widget->setObjectName(name);
    new QVBoxLayout(widget);
    return widget;
}

// Gives access to addStretch() and addLayout(), which a plain QLayout does not offer. The cast is
// unchecked, so the widget must come from page() or otherwise have a QVBoxLayout.
QVBoxLayout* layoutOf(QWidget* widget) { return static_cast<QVBoxLayout*>(widget->layout()); }

// Appends the label to the parent's layout, so the order of calls is the order on screen. A parent
// without a layout still gets the label as a child, but nothing places it. Leave out the name for
// fixed text that is never looked up.
QLabel* addLabel(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(name);
    if (parent->layout())
        parent->layout()->addWidget(label);
    return label;
}

// Enlarges the font relative to the label's own, so titles follow the user's font size: 10 points
// become 12. The font is changed as a copy and has to be set back on the label.
QLabel* addTitle(QWidget* parent, const QString& text)
{
    QLabel* title = addLabel(parent, text);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    return title;
}

// Makes an error line that starts hidden. Hiding it explicitly matters: Qt shows the children of a
// shown page, except those that were hidden by a call of their own. The text may be fixed here or
// left empty and given along with the error.
QLabel* addError(QWidget* parent, const char* name, const QString& text = QString())
{
    QLabel* error = addLabel(parent, text, name);
    error->setStyleSheet("color: #b00020");
    error->hide();
    return error;
}

// Adds a field straight to the page's column, so the page must already have its layout. Fields
// that belong in a form row are made separately, in addPasswordFields() and
// buildLockOptionsPage().
QLineEdit* addField(QWidget* parent, const char* name, bool secure, int limit)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // Masks only what is drawn; text() still returns what was typed.
    if (secure)
        field->setEchoMode(QLineEdit::Password);
    auto* formatter = new VelmoTextFieldFormatter(field);
    formatter->setMaximumLength(limit);
    field->setValidator(formatter);
    parent->layout()->addWidget(field);
    return field;
}

// Gives the button a parent but no place in a layout. The caller has to add it to a row, or it
// would sit at the page's top left corner.
QPushButton* makeButton(const QString& title, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    return button;
}

// A row of buttons at the page's foot, right-aligned.
QHBoxLayout* addButtonRow(QWidget* parent)
{
    // This stretch takes the spare height and pushes the row to the foot. Call addButtonRow()
    // after the page's other content, because anything added to the page's layout later lands
    // below the buttons.
    layoutOf(parent)->addStretch(1);
    auto* row = new QHBoxLayout;
    // The stretch is item 0 of the row and pushes buttons added after it to the right. A button
    // inserted at index 0 comes before the stretch and stays at the left, as "Reset to Defaults"
    // does on the lock options page.
    row->addStretch(1);
    layoutOf(parent)->addLayout(row);
    return row;
}

// "Show Hint" / "Hide Hint" over the hint's label.
QWidget* addHintBox(QWidget* parent, const char* name, QLabel*& hintLabel)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    // Without margins of its own the box lines up with the fields and labels above it.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toggle = makeButton(QObject::tr("Show Hint"), "showHintButton", box);
    toggle->setFlat(true);
    toggle->setStyleSheet("text-align: left; color: palette(link)");
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    // hintLabel refers to the caller's pointer, so this assignment fills the controller's member.
    // That gives the controller access to the label for setting the hint's text later.
    hintLabel = new QLabel(box);
    hintLabel->setObjectName("hintLabel");
    hintLabel->setWordWrap(true);
    // The label has to start hidden to agree with the button's first title, "Show Hint".
    hintLabel->hide();
    layout->addWidget(hintLabel);
    QLabel* label = hintLabel;
    // The box is the connection's context object, so the connection ends when the box is
    // destroyed. Both pointers are captured by value because the lambda runs long after this
    // function has returned.
    QObject::connect(toggle, &QPushButton::clicked, box, [toggle, label] {
        // isVisibleTo() tells whether the label would show if its box did, so the answer does not
        // depend on which page is current. On the first click the label is hidden, show becomes
        // true and the title turns to "Hide Hint"; the next click reverses both.
        const bool show = !label->isVisibleTo(label->parentWidget());
        label->setVisible(show);
        toggle->setText(show ? QObject::tr("Hide Hint") : QObject::tr("Show Hint"));
    });
    parent->layout()->addWidget(box);
    return box;
}

// An error line hides once its field holds something.
void hideErrorOnInput(QLineEdit* field, QLabel* error)
{
    // textChanged also fires when code sets the text, so filling a field from code hides its error
    // too. Emptying the field leaves the error standing, which lets a caller clear a field and
    // show its error in either order. The error label is the context object, so the connection
    // ends with it.
    QObject::connect(field, &QLineEdit::textChanged, error, [error](const QString& text) {
        if (!text.isEmpty())
            error->hide();
    });
}

} // namespace

// Builds the stack that showPage() moves through. A page's index is its place in the list below,
// so a new page needs its builder at the same position as its entry in Page; a slip shifts the
// pages after it. The braces make the builders run from left to right. The first page added, the
// main page, becomes the current one.
void SecurityManagerController::buildPages()
{
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("pages");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // In the order of Page.
    for (QWidget* widget :
         {buildMainPage(), buildCurrentPasswordPage(), buildNewPasswordPage(), buildCloudWalletPasswordPage(),
          buildWaitingPage(), buildPasswordMismatchPage(), buildCurrentCloudPasswordPage(), buildNewCloudPasswordPage(),
          buildTouchIDPage(), buildLockOptionsPage(), buildResetCardMainPage(), buildSafeLocationPage(),
          buildChooseCategoryPage(), buildCreateCardPage(), buildCardCreatedPage(), buildNoPrinterPage(),
          buildSetupCompletePage(), buildManageCardPage()})
        m_pages->addWidget(widget);
}

// Builds the page that the cancel buttons of the password pages return to. It makes the box for a
// wallet with a password and the one for a wallet without, and does not choose between them. Both
// are kept in members because the answer can change while the window is open, for instance after
// savePasswordLocally().
QWidget* SecurityManagerController::buildMainPage()
{
    QWidget* main = page("mainPage");
    addTitle(main, tr("Security Manager"));

    // The text and its button share one container, so a single call can show or hide them
    // together. The two boxes below are made the same way.
    m_hasPasswordBox = new QWidget(main);
    m_hasPasswordBox->setObjectName("hasPasswordBox");
    auto* hasLayout = new QHBoxLayout(m_hasPasswordBox);
    hasLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch factor of 1 gives the label the spare width and keeps the button at the right
    // edge.
    hasLayout->addWidget(new QLabel(tr("This wallet is protected by a password."), m_hasPasswordBox), 1);
    auto* change = makeButton(tr("Change Password\u2026"), "changePasswordButton", m_hasPasswordBox);
    hasLayout->addWidget(change);
    main->layout()->addWidget(m_hasPasswordBox);

    m_noPasswordBox = new QWidget(main);
    m_noPasswordBox->setObjectName("noPasswordBox");
    auto* noLayout = new QHBoxLayout(m_noPasswordBox);
    noLayout->setContentsMargins(0, 0, 0, 0);
    auto* noLabel = new QLabel(tr("This wallet does not have a password. Anyone who opens it can read your "
                                  "information."),
                               m_noPasswordBox);
    // Without wrapping, this long sentence would force the page, and with it the whole stack, to
    // its full width.
    noLabel->setWordWrap(true);
    noLayout->addWidget(noLabel, 1);
    auto* set = makeButton(tr("Set Password\u2026"), "setPasswordButton", m_noPasswordBox);
    noLayout->addWidget(set);
    main->layout()->addWidget(m_noPasswordBox);

    m_cloudPasswordBox = new QWidget(main);
    m_cloudPasswordBox->setObjectName("cloudPasswordBox");
    auto* cloudLayout = new QHBoxLayout(m_cloudPasswordBox);
    cloudLayout->setContentsMargins(0, 0, 0, 0);
    cloudLayout->addWidget(new QLabel(tr("Matching cloud wallet"), m_cloudPasswordBox), 1);
    auto* changeCloud = makeButton(tr("Change Cloud Password\u2026"), "changeCloudPasswordButton", m_cloudPasswordBox);
    cloudLayout->addWidget(changeCloud);
    main->layout()->addWidget(m_cloudPasswordBox);

    // Kept in a member, unlike most buttons on this page, so it can be reached after the page is
    // built.
    m_touchIDButton = makeButton(tr("Touch ID"), "touchIDButton", main);
    main->layout()->addWidget(m_touchIDButton);

    addTitle(main, tr("Emergency Password Reset"));
    addLabel(main, tr("A key card lets you reset the password if you forget it."));
    auto* resetCard = makeButton(tr("Emergency Password Reset\u2026"), "resetCardButton", main);
    main->layout()->addWidget(resetCard);
    connect(resetCard, &QPushButton::clicked, this, &SecurityManagerController::pressedResetCardButton);

    addTitle(main, tr("Lock Options"));
    // Made empty because its text is not known when the page is built.
    m_lockOptionsSubtitle = addLabel(main, QString(), "lockOptionsSubtitle");
    auto* lockOptions = makeButton(tr("Lock Options\u2026"), "lockOptionsButton", main);
    main->layout()->addWidget(lockOptions);

    QHBoxLayout* row = addButtonRow(main);
    auto* done = makeButton(tr("Done"), "doneButton", main);
    done->setDefault(true);
    row->addWidget(done);

    // Change and Set end in the same slot. It tells the cases apart by m_isNoPasswordWallet, not
    // by the button: a wallet without a password goes straight to the new password, while the
    // other has to prove the current one first.
    connect(change, &QPushButton::clicked, this, &SecurityManagerController::pressedChangePasswordButton);
    connect(set, &QPushButton::clicked, this, &SecurityManagerController::pressedChangePasswordButton);
    connect(changeCloud, &QPushButton::clicked, this, &SecurityManagerController::pressedChangeCloudPasswordButton);
    connect(m_touchIDButton, &QPushButton::clicked, this, &SecurityManagerController::pressedTouchIDButton);
    connect(lockOptions, &QPushButton::clicked, this, &SecurityManagerController::pressedLockOptionsButton);
    // Done on this page ends the modal window itself, whereas Done on the Touch ID page only
    // returns here.
    connect(done, &QPushButton::clicked, this, &SecurityManagerController::stopModal);
    return main;
}

// Asks for the wallet's password before it may be changed. Next leads to
// pressedCurrentPasswordNextButton(), which goes on to the new password page only after the wallet
// has accepted the password. Cancel goes back to the main page without trying anything.
QWidget* SecurityManagerController::buildCurrentPasswordPage()
{
    QWidget* current = page("currentPasswordPage");
    addTitle(current, tr("Enter the current password of this wallet:"));
    m_currentPasswordField = addField(current, "currentPasswordField", true, kPasswordLimit);
    m_currentPasswordError = addError(current, "currentPasswordError");
    // An error such as "Password cannot be empty." disappears with the first character typed, so
    // it does not stand beside a new attempt.
    hideErrorOnInput(m_currentPasswordField, m_currentPasswordError);
    m_currentHintBox = addHintBox(current, "currentHintBox", m_currentHintLabel);
    QHBoxLayout* row = addButtonRow(current);
    auto* cancel = makeButton(tr("Cancel"), "currentPasswordCancelButton", current);
    auto* next = makeButton(tr("Next"), "currentPasswordNextButton", current);
    next->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(next);
    connect(cancel, &QPushButton::clicked, this, [this] { showPage(Page::Main); });
    connect(next, &QPushButton::clicked, this, &SecurityManagerController::pressedCurrentPasswordNextButton);
    return current;
}

// Fills one set of password, confirmation, hint and "No password" controls, shared by the wallet's
// page and the cloud wallet's page. The prefix keeps their object names apart: "new" gives
// "newPasswordField" and "newCloud" gives "newCloudPasswordField". The parent must come from
// page(), and fields must stay at the same address for as long as the controls live, because the
// last connection keeps a pointer to it.
void SecurityManagerController::addPasswordFields(QWidget* parent, const QString& prefix, PasswordFields& fields)
{
    // Returns the name as a byte array by value. A pointer taken from it with constData() is good
    // only until the end of the statement that calls this lambda.
    auto name = [&](const char* suffix) { return (prefix + suffix).toLatin1(); };
    auto* form = new QFormLayout;
    layoutOf(parent)->addLayout(form);
    // Repeats the work of addField() without placing the field. addField() would append it to the
    // page's column, but here each field has to go into a row of the form.
    auto field = [&](const char* suffix, bool secure, int limit) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name(suffix)));
        if (secure)
            edit->setEchoMode(QLineEdit::Password);
        auto* formatter = new VelmoTextFieldFormatter(edit);
        formatter->setMaximumLength(limit);
        edit->setValidator(formatter);
        return edit;
    };
    fields.password = field("PasswordField", true, kPasswordLimit);
    fields.confirm = field("ConfirmField", true, kPasswordLimit);
    // The hint is shown in clear while it is typed, and is held to the shorter limit.
    fields.hint = field("HintField", false, kHintLimit);
    fields.passwordError = new QLabel(parent);
    fields.confirmError = new QLabel(parent);
    // These two labels are styled by hand instead of by addError(), which would put them in the
    // page's column and not beneath their fields in the form.
    for (QLabel* error : {fields.passwordError, fields.confirmError}) {
        error->setStyleSheet("color: #b00020");
        error->hide();
    }
    fields.passwordError->setObjectName(QString::fromLatin1(name("PasswordError")));
    fields.confirmError->setObjectName(QString::fromLatin1(name("ConfirmError")));
    form->addRow(tr("Password:"), fields.password);
    // An empty row label keeps the error in the form's field column, directly below the field it
    // is about.
    form->addRow(QString(), fields.passwordError);
    form->addRow(tr("Confirm:"), fields.confirm);
    form->addRow(QString(), fields.confirmError);
    form->addRow(tr("Hint:"), fields.hint);
    // Each error follows its own field, so typing a confirmation does not hide a complaint about
    // the password. The hint has no error line.
    hideErrorOnInput(fields.password, fields.passwordError);
    hideErrorOnInput(fields.confirm, fields.confirmError);
    fields.noPassword = new QCheckBox(tr("No password"), parent);
    fields.noPassword->setObjectName(QString::fromLatin1(name("NoPasswordBox")));
    parent->layout()->addWidget(fields.noPassword);
    // Borrows the look and the hidden start of an error line, but is not tied to any field's text.
    // The temporary byte array lives until the call has finished, and the label keeps its own copy
    // of the name.
    fields.noPasswordWarning = addError(parent, name("NoPasswordWarning").constData(),
                                        tr("Without a password anyone who opens the wallet can read it."));
    // The slot runs long after this function has returned, so it keeps the address of the struct.
    // Both callers hold the struct in a unique_ptr, whose object does not move.
    PasswordFields* target = &fields;
    // toggled fires for clicks and also when code changes the box, so toggledNoPassword() runs in
    // both cases. It does not fire when the box is set to the state it already has.
    connect(fields.noPassword, &QCheckBox::toggled, this, [this, target](bool on) { toggledNoPassword(*target, on); });
}

// Page for the wallet's new password. Save goes to pressedNewPasswordSaveButton(), which stays on
// the page until the entries are accepted and then either saves or turns to the cloud wallet
// first.
QWidget* SecurityManagerController::buildNewPasswordPage()
{
    QWidget* newPage = page("newPasswordPage");
    addTitle(newPage, tr("Enter the new password of this wallet:"));
    // The struct has to exist before addPasswordFields() fills it. Do not replace it afterwards:
    // the "No password" connection would still point to the old one.
    m_newFields = std::make_unique<PasswordFields>();
    addPasswordFields(newPage, "new", *m_newFields);
    QHBoxLayout* row = addButtonRow(newPage);
    auto* cancel = makeButton(tr("Cancel"), "newPasswordCancelButton", newPage);
    auto* save = makeButton(tr("Save"), "newPasswordSaveButton", newPage);
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    // Cancel needs a handler here because its effect depends on the mode: it abandons the whole
    // window when that was opened only to change the password, and returns to the main page
    // otherwise.
    connect(cancel, &QPushButton::clicked, this, &SecurityManagerController::pressedNewPasswordCancelButton);
    connect(save, &QPushButton::clicked, this, &SecurityManagerController::pressedNewPasswordSaveButton);
    return newPage;
}

// Asks whether the matching cloud wallet should get the new password too. There is no Cancel; both
// answers go to handlers, so the change begun on the new password page is carried on from there.
QWidget* SecurityManagerController::buildCloudWalletPasswordPage()
{
    QWidget* cloud = page("cloudWalletPasswordPage");
    addTitle(cloud, tr("Change the cloud wallet's password too?"));
    // The prompt starts empty because its wording is not fixed when the page is built.
    m_cloudPasswordPrompt = addLabel(cloud, QString(), "cloudPasswordPrompt");
    QHBoxLayout* row = addButtonRow(cloud);
    auto* no = makeButton(tr("No"), "cloudPasswordNoButton", cloud);
    auto* yes = makeButton(tr("Yes"), "cloudPasswordYesButton", cloud);
    yes->setDefault(true);
    row->addWidget(no);
    row->addWidget(yes);
    connect(no, &QPushButton::clicked, this, &SecurityManagerController::pressedCloudPasswordNoButton);
    connect(yes, &QPushButton::clicked, this, &SecurityManagerController::pressedCloudPasswordYesButton);
    return cloud;
}

// Page shown while something is awaited. Its label starts empty, so the same page can serve for
// different waits.
QWidget* SecurityManagerController::buildWaitingPage()
{
    QWidget* waiting = page("waitingPage");
    m_waitingLabel = addLabel(waiting, QString(), "waitingLabel");
    m_activityIndicator = new QProgressBar(waiting);
    m_activityIndicator->setObjectName("activityIndicator");
    // With a range of 0 to 1 the bar stands still. A range of 0 to 0 would make Qt draw it as
    // busy, as the bar on the current cloud password page is.
    m_activityIndicator->setRange(0, 1);
    m_activityIndicator->setTextVisible(false);
    waiting->layout()->addWidget(m_activityIndicator);
    QHBoxLayout* row = addButtonRow(waiting);
    auto* cancel = makeButton(tr("Cancel"), "waitingCancelButton", waiting);
    row->addWidget(cancel);
    // Cancel goes to a handler and not straight to the main page, because there may be work to
    // break off first.
    connect(cancel, &QPushButton::clicked, this, &SecurityManagerController::pressedWaitingCancelButton);
    return waiting;
}

// Warns that the local and the cloud password will differ. No returns to the main page without
// saving; Yes goes on to its handler. Neither button is marked as the default, unlike Yes on the
// page that asks about the cloud wallet.
QWidget* SecurityManagerController::buildPasswordMismatchPage()
{
    QWidget* mismatch = page("passwordMismatchPage");
    addTitle(mismatch, tr("The passwords will not match"));
    m_mismatchLabel = addLabel(mismatch, QString(), "mismatchLabel");
    addLabel(mismatch, tr("Do you want to change the local wallet's password anyway?"));
    QHBoxLayout* row = addButtonRow(mismatch);
    auto* no = makeButton(tr("No"), "mismatchNoButton", mismatch);
    auto* yes = makeButton(tr("Yes"), "mismatchYesButton", mismatch);
    row->addWidget(no);
    row->addWidget(yes);
    connect(no, &QPushButton::clicked, this, [this] { showPage(Page::Main); });
    connect(yes, &QPushButton::clicked, this, &SecurityManagerController::pressedMismatchYesButton);
    return mismatch;
}

// Counterpart of the wallet's current password page, for the cloud wallet. It adds a box that
// shows a check is running, and keeps Next in a member so the button can be reached while that
// goes on.
QWidget* SecurityManagerController::buildCurrentCloudPasswordPage()
{
    QWidget* current = page("currentCloudPasswordPage");
    addTitle(current, tr("Enter the current password of the cloud wallet:"));
    m_currentCloudPasswordField = addField(current, "currentCloudPasswordField", true, kPasswordLimit);
    m_currentCloudPasswordError = addError(current, "currentCloudPasswordError");
    hideErrorOnInput(m_currentCloudPasswordField, m_currentCloudPasswordError);
    m_currentCloudHintBox = addHintBox(current, "currentCloudHintBox", m_currentCloudHintLabel);
    // Holds the bar and its text together, so one call shows or hides both.
    m_validatingBox = new QWidget(current);
    m_validatingBox->setObjectName("validatingBox");
    auto* validatingLayout = new QHBoxLayout(m_validatingBox);
    auto* spinner = new QProgressBar(m_validatingBox);
    // A range of 0 to 0 makes Qt draw a moving bar without a value, since the length of the check
    // is unknown.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    validatingLayout->addWidget(spinner);
    validatingLayout->addWidget(new QLabel(tr("Validating…"), m_validatingBox));
    current->layout()->addWidget(m_validatingBox);
    QHBoxLayout* row = addButtonRow(current);
    auto* cancel = makeButton(tr("Cancel"), "currentCloudPasswordCancelButton", current);
    m_currentCloudNextButton = makeButton(tr("Next"), "currentCloudPasswordNextButton", current);
    row->addWidget(cancel);
    row->addWidget(m_currentCloudNextButton);
    connect(cancel, &QPushButton::clicked, this, [this] { showPage(Page::Main); });
    connect(m_currentCloudNextButton, &QPushButton::clicked, this,
            &SecurityManagerController::pressedCurrentCloudPasswordNextButton);
    return current;
}

// Uses the same set of controls as the wallet's page, but with its own struct and prefix, so
// entries on one page never show up on the other.
QWidget* SecurityManagerController::buildNewCloudPasswordPage()
{
    QWidget* newPage = page("newCloudPasswordPage");
    addTitle(newPage, tr("Enter the new password of the cloud wallet:"));
    // As on the wallet's page, the struct must be made before its controls and must stay in place
    // afterwards.
    m_newCloudFields = std::make_unique<PasswordFields>();
    addPasswordFields(newPage, "newCloud", *m_newCloudFields);
    QHBoxLayout* row = addButtonRow(newPage);
    auto* cancel = makeButton(tr("Cancel"), "newCloudPasswordCancelButton", newPage);
    auto* save = makeButton(tr("Save"), "newCloudPasswordSaveButton", newPage);
    row->addWidget(cancel);
    row->addWidget(save);
    // Cancel can go straight to the main page here, without the question of mode that the wallet's
    // page has to ask.
    connect(cancel, &QPushButton::clicked, this, [this] { showPage(Page::Main); });
    connect(save, &QPushButton::clicked, this, &SecurityManagerController::pressedNewCloudPasswordSaveButton);
    return newPage;
}

// Holds the switch that lets Touch ID unlock the wallet. The change is made at the click, so there
// is no Save or Cancel; Done only returns to the main page.
QWidget* SecurityManagerController::buildTouchIDPage()
{
    QWidget* touch = page("touchIDPage");
    addTitle(touch, tr("Touch ID"));
    m_touchIDSwitch = new QCheckBox(tr("Unlock this wallet with Touch ID"), touch);
    m_touchIDSwitch->setObjectName("touchIDSwitch");
    touch->layout()->addWidget(m_touchIDSwitch);
    m_touchIDStatus = addLabel(touch, QString(), "touchIDStatusLabel");
    QHBoxLayout* row = addButtonRow(touch);
    auto* done = makeButton(tr("Done"), "touchIDDoneButton", touch);
    row->addWidget(done);
    // Clicks only: setting the switch while the page is set up must not act.
    connect(m_touchIDSwitch, &QCheckBox::clicked, this, &SecurityManagerController::toggledTouchIDSwitch);
    connect(done, &QPushButton::clicked, this, [this] { showPage(Page::Main); });
    return touch;
}

// Builds two locks, one for inactivity and one for failed passwords, each with a check box, number
// fields and error lines. Nothing is stored while the user types: OK, Cancel and Reset to Defaults
// each have a handler for that.
QWidget* SecurityManagerController::buildLockOptionsPage()
{
    QWidget* lock = page("lockOptionsPage");
    addTitle(lock, tr("Lock Options"));
    // Makes a short digits-only field, used for the number of attempts as well as for minutes. The
    // caller puts it into a form.
    auto minutesField = [lock](const char* name) {
        auto* field = new QLineEdit(lock);
        field->setObjectName(name);
        auto* formatter = new VelmoTextFieldFormatter(field);
        formatter->setNumbersOnly(true);
        // Nine digits allow at most 999999999, which fits a 32-bit int; ten digits could exceed
        // its limit of 2147483647. This only bounds the length. A value such as 1000 minutes can
        // still be typed, although the inactivity error names 999 as the top.
        formatter->setMaximumLength(9);
        field->setValidator(formatter);
        field->setMaximumWidth(80);
        return field;
    };
    m_inactivityBox = new QCheckBox(tr("Close this wallet after a period of inactivity"), lock);
    m_inactivityBox->setObjectName("inactivityBox");
    lock->layout()->addWidget(m_inactivityBox);
    auto* inactivityForm = new QFormLayout;
    m_inactivityField = minutesField("inactivityField");
    inactivityForm->addRow(tr("Minutes of inactivity:"), m_inactivityField);
    layoutOf(lock)->addLayout(inactivityForm);
    // The text is fixed here, so a check only has to show the line. The same holds for the two
    // error lines of the other lock.
    m_inactivityError = addError(lock, "inactivityError", tr("Inactivity time must be between 1 and 999 minutes."));
    m_closeKestrinBox = new QCheckBox(tr("Quit Kestrin instead of closing the wallet"), lock);
    m_closeKestrinBox->setObjectName("closeKestrinBox");
    lock->layout()->addWidget(m_closeKestrinBox);

    m_failedPasswordBox = new QCheckBox(tr("Lock this wallet after failed password attempts"), lock);
    m_failedPasswordBox->setObjectName("failedPasswordBox");
    lock->layout()->addWidget(m_failedPasswordBox);
    auto* failedForm = new QFormLayout;
    m_retryCountField = minutesField("retryCountField");
    m_lockDurationField = minutesField("lockDurationField");
    failedForm->addRow(tr("Attempts allowed:"), m_retryCountField);
    failedForm->addRow(tr("Minutes locked:"), m_lockDurationField);
    layoutOf(lock)->addLayout(failedForm);
    m_retryCountError = addError(lock, "retryCountError", tr("Number of retries must be greater than zero."));
    m_lockDurationError = addError(lock, "lockDurationError", tr("Lock out time must be greater than zero."));
    // Ties each number field to its error line and its lock. The pairs copy the pointers, so the
    // loop has to come after all the fields, errors and boxes have been made.
    for (auto [field, error] :
         {std::pair{m_inactivityField, m_inactivityError}, std::pair{m_retryCountField, m_retryCountError},
          std::pair{m_lockDurationField, m_lockDurationError}}) {
        hideErrorOnInput(field, error);
        // Two fields share the failed-password box, so typing a number of attempts turns that lock
        // on even while its minutes are still empty.
        QCheckBox* box = field == m_inactivityField ? m_inactivityBox : m_failedPasswordBox;
        // Minutes or attempts typed for a lock are meant for a lock that is on: a new wallet's
        // inactivity lock starts ticked, and a click meant to turn it on turns it off. Without
        // this, OK would drop what was typed without a word.
        connect(field, &QLineEdit::textEdited, box, [box](const QString& text) {
            // textEdited comes only from the user's typing, not from setText(), so filling the
            // field from code does not tick the box. Deleting the text does not untick it either;
            // the user has to turn the lock off.
            if (!text.isEmpty())
                box->setChecked(true);
        });
        // A ticked lock does not let its field be left empty.
        connect(field, &QLineEdit::editingFinished, this, [field, error, box] {
            // Runs on Return and when the field loses focus. Only emptiness is tested: a typed 0
            // passes here, although the error texts rule it out. With the box unticked, an empty
            // field is fine.
            if (box->isChecked() && field->text().isEmpty()) {
                error->show();
                field->setFocus();
            }
        });
    }

    QHBoxLayout* row = addButtonRow(lock);
    auto* defaults = makeButton(tr("Reset to Defaults"), "lockOptionsDefaultsButton", lock);
    auto* cancel = makeButton(tr("Cancel"), "lockOptionsCancelButton", lock);
    auto* ok = makeButton(tr("OK"), "lockOptionsOKButton", lock);
    // Index 0 lies before the row's stretch, so this button stands at the left edge, apart from
    // Cancel and OK.
    row->insertWidget(0, defaults);
    row->addWidget(cancel);
    row->addWidget(ok);
    connect(defaults, &QPushButton::clicked, this, &SecurityManagerController::pressedLockOptionDefaultsButton);
    connect(cancel, &QPushButton::clicked, this, &SecurityManagerController::pressedLockOptionCancelButton);
    connect(ok, &QPushButton::clicked, this, &SecurityManagerController::pressedLockOptionOKButton);
    return lock;
}

// First page on the way to a new card. It only explains; Next goes to a handler.
QWidget* SecurityManagerController::buildResetCardMainPage()
{
    QWidget* main = page("resetCardMainPage");
    addTitle(main, tr("Emergency Password Reset Key Card"));
    addLabel(main, tr("If you forget the password of this wallet, the four keys of an Emergency Password Reset Key "
                      "Card let you set a new one. Kestrin makes the card in this wallet; print it or write it down "
                      "and keep the copy in a safe place."));
    QHBoxLayout* row = addButtonRow(main);
    auto* cancel = makeButton(tr("Cancel"), "resetCardMainCancelButton", main);
    auto* next = makeButton(tr("Next"), "resetCardMainNextButton", main);
    next->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(next);
    // The Cancel and Done buttons of the card pages all end in leaveResetCardPages(), so what has
    // to happen on leaving is done in one place.
    connect(cancel, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    connect(next, &QPushButton::clicked, this, &SecurityManagerController::pressedResetCardMainNextButton);
    return main;
}

// Asks where the paper copy will be kept. The field is not masked, as the text is a note for the
// user and not a secret.
QWidget* SecurityManagerController::buildSafeLocationPage()
{
    QWidget* safe = page("safeLocationPage");
    addTitle(safe, tr("Where will you keep the paper copy of the card?"));
    m_safeLocationField = addField(safe, "safeLocationField", false, kPasswordLimit);
    QHBoxLayout* row = addButtonRow(safe);
    auto* cancel = makeButton(tr("Cancel"), "safeLocationCancelButton", safe);
    auto* back = makeButton(tr("Back"), "safeLocationBackButton", safe);
    auto* next = makeButton(tr("Next"), "safeLocationNextButton", safe);
    row->addWidget(cancel);
    row->addWidget(back);
    row->addWidget(next);
    connect(cancel, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    // Back goes to a handler here, while on the next two pages it leads to a fixed page.
    connect(back, &QPushButton::clicked, this, &SecurityManagerController::pressedSafeLocationBackButton);
    connect(next, &QPushButton::clicked, this, &SecurityManagerController::pressedSafeLocationNextButton);
    return safe;
}

// Lets the user pick the card's category from a tree. The tree gets no model here, so it is empty
// until one is set.
QWidget* SecurityManagerController::buildChooseCategoryPage()
{
    QWidget* choose = page("chooseCategoryPage");
    addTitle(choose, tr("Choose the category of the card:"));
    m_categoryOutline = new QTreeView(choose);
    m_categoryOutline->setObjectName("categoryOutline");
    m_categoryOutline->setHeaderHidden(true);
    choose->layout()->addWidget(m_categoryOutline);
    QHBoxLayout* row = addButtonRow(choose);
    auto* cancel = makeButton(tr("Cancel"), "chooseCategoryCancelButton", choose);
    auto* back = makeButton(tr("Back"), "chooseCategoryBackButton", choose);
    auto* next = makeButton(tr("Next"), "chooseCategoryNextButton", choose);
    row->addWidget(cancel);
    row->addWidget(back);
    row->addWidget(next);
    connect(cancel, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    connect(back, &QPushButton::clicked, this, [this] { showPage(Page::ResetCardSafeLocation); });
    // Next only turns the page; the choice is not read or checked at this point.
    connect(next, &QPushButton::clicked, this, [this] { showPage(Page::ResetCardCreateCard); });
    return choose;
}

// Last page before the card is made. Cancel, Back and the earlier pages' Next buttons create
// nothing by themselves; this Next goes to the handler that does the creating.
QWidget* SecurityManagerController::buildCreateCardPage()
{
    QWidget* create = page("createCardPage");
    addTitle(create, tr("Create the card"));
    addLabel(create, tr("Kestrin now makes the Emergency Password Reset Key Card with four new keys and a QR code."));
    QHBoxLayout* row = addButtonRow(create);
    auto* cancel = makeButton(tr("Cancel"), "createCardCancelButton", create);
    auto* back = makeButton(tr("Back"), "createCardBackButton", create);
    auto* next = makeButton(tr("Next"), "createCardNextButton", create);
    row->addWidget(cancel);
    row->addWidget(back);
    row->addWidget(next);
    connect(cancel, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    connect(back, &QPushButton::clicked, this, [this] { showPage(Page::ResetCardChooseCategory); });
    connect(next, &QPushButton::clicked, this, &SecurityManagerController::pressedCreateCardNextButton);
    return create;
}

// Shown once the card exists, so it has Done in place of Cancel. Back goes to a handler, since the
// step before it was the making of the card.
QWidget* SecurityManagerController::buildCardCreatedPage()
{
    QWidget* created = page("cardCreatedPage");
    addTitle(created, tr("Your Emergency Password Reset Key Card is ready"));
    addLabel(created, tr("Print the card now, or write down its four keys, and keep the copy where you said."));
    QHBoxLayout* row = addButtonRow(created);
    auto* back = makeButton(tr("Back"), "cardCreatedBackButton", created);
    auto* print = makeButton(tr("Print\u2026"), "cardCreatedPrintButton", created);
    auto* noPrinter = makeButton(tr("No Printer"), "cardCreatedNoPrinterButton", created);
    auto* done = makeButton(tr("Done"), "cardCreatedDoneButton", created);
    // The buttons appear from left to right in the order of this list.
    for (QPushButton* button : {back, print, noPrinter, done})
        row->addWidget(button);
    connect(back, &QPushButton::clicked, this, &SecurityManagerController::pressedCardCreatedBackButton);
    // Print and No Printer use the same slots as the buttons on the manage page, so those slots
    // must work from either page.
    connect(print, &QPushButton::clicked, this, &SecurityManagerController::pressedPrintCardButton);
    connect(noPrinter, &QPushButton::clicked, this, &SecurityManagerController::pressedNoPrinterButton);
    connect(done, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    return created;
}

// Shows the card's keys as text for copying by hand. "I Wrote It Down" goes on to the page that
// names the storage place, while Done leaves the card pages at once.
QWidget* SecurityManagerController::buildNoPrinterPage()
{
    QWidget* noPrinter = page("noPrinterPage");
    addTitle(noPrinter, tr("Write down these keys:"));
    m_noPrinterKeys = addLabel(noPrinter, QString(), "noPrinterKeysLabel");
    // Lets the user select the keys with the mouse and copy them.
    m_noPrinterKeys->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono("Inconsolata");
    // If the named font is not installed, the hint makes Qt look for another fixed-width one, so
    // the keys stay evenly spaced and easy to read off.
    mono.setStyleHint(QFont::Monospace);
    m_noPrinterKeys->setFont(mono);
    QHBoxLayout* row = addButtonRow(noPrinter);
    auto* back = makeButton(tr("Back"), "noPrinterBackButton", noPrinter);
    auto* wrote = makeButton(tr("I Wrote It Down"), "wroteItDownButton", noPrinter);
    auto* done = makeButton(tr("Done"), "noPrinterDoneButton", noPrinter);
    for (QPushButton* button : {back, wrote, done})
        row->addWidget(button);
    // Two pages have a No Printer button, so Back is left to a handler instead of one fixed page.
    connect(back, &QPushButton::clicked, this, &SecurityManagerController::pressedNoPrinterBackButton);
    connect(wrote, &QPushButton::clicked, this, [this] { showPage(Page::ResetCardSetupComplete); });
    connect(done, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    return noPrinter;
}

// Closes the path of the handwritten copy by repeating where it is kept. The location label starts
// empty because the place is typed in only later.
QWidget* SecurityManagerController::buildSetupCompletePage()
{
    QWidget* complete = page("setupCompletePage");
    addTitle(complete, tr("Set-up complete"));
    addLabel(complete, tr("The paper copy of your card is kept here:"));
    m_setupCompleteLocation = addLabel(complete, QString(), "setupCompleteLocationLabel");
    QHBoxLayout* row = addButtonRow(complete);
    auto* done = makeButton(tr("Done"), "setupCompleteDoneButton", complete);
    row->addWidget(done);
    connect(done, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    return complete;
}

// Page for a wallet that already has a card. Each action has a handler of its own; printing and
// writing down share theirs with the page shown after a card is made.
QWidget* SecurityManagerController::buildManageCardPage()
{
    QWidget* manage = page("manageCardPage");
    addTitle(manage, tr("Emergency Password Reset Key Card"));
    addLabel(manage, tr("This wallet has an Emergency Password Reset Key Card."));
    // This row goes into the page before addButtonRow() is called, so it stays under the text
    // while Done moves to the foot.
    auto* actions = new QHBoxLayout;
    auto* edit = makeButton(tr("Edit Location\u2026"), "editLocationButton", manage);
    auto* print = makeButton(tr("Print\u2026"), "manageCardPrintButton", manage);
    auto* noPrinter = makeButton(tr("No Printer"), "manageCardNoPrinterButton", manage);
    auto* view = makeButton(tr("View Card"), "viewCardButton", manage);
    auto* remove = makeButton(tr("Delete Card\u2026"), "deleteCardButton", manage);
    for (QPushButton* button : {edit, print, noPrinter, view, remove})
        actions->addWidget(button);
    layoutOf(manage)->addLayout(actions);
    QHBoxLayout* row = addButtonRow(manage);
    auto* done = makeButton(tr("Done"), "manageCardDoneButton", manage);
    row->addWidget(done);
    connect(edit, &QPushButton::clicked, this, &SecurityManagerController::pressedEditLocationButton);
    connect(print, &QPushButton::clicked, this, &SecurityManagerController::pressedPrintCardButton);
    connect(noPrinter, &QPushButton::clicked, this, &SecurityManagerController::pressedNoPrinterButton);
    connect(view, &QPushButton::clicked, this, &SecurityManagerController::pressedViewCardButton);
    connect(remove, &QPushButton::clicked, this, &SecurityManagerController::pressedDeleteCardButton);
    connect(done, &QPushButton::clicked, this, &SecurityManagerController::leaveResetCardPages);
    return manage;
}
