/*
 * Asks the user for a rating through a stack of five pages and records the answer.
 * showRatingWindow() picks the first page from the stored reminder type; from the question page,
 * the two answers lead on to the thank-you or the sorry page. The other buttons store a preference
 * and close the window: a reminder three days on, a stop until an update, or a lasting stop. The
 * reminder type links one showing to the next, so the numbers given to remindLater() must match
 * the cases in showRatingWindow().
 */
#include "app/RatingController.h"

#include "app/MakerWebAddresses.h"
#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "appkit/widgets/GradientView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int64_t kThreeDays = 259200;

// Stores when to ask again and about what, counting in seconds. With the clock at 1000000 the date
// becomes second 1259200 in UTC; type 1 brings up the rating page next time and type 2 the support
// e-mail page.
void remindLater(int32_t reminderType)
{
    UserPreferences::setNextRatingDisplayDate(
        QDateTime::fromSecsSinceEpoch(AppSeams::clock().now() + kThreeDays, Qt::UTC));
    UserPreferences::setRatingReminderType(reminderType);
}

} // namespace

RatingController::RatingController(QWidget* parent) : QDialog(parent)
{
    setObjectName("ratingWindow");
    setWindowTitle(tr("Rate Kestrin"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gradientView = new GradientView(this);
    m_gradientView->setObjectName("gradientView");
    auto* inner = new QVBoxLayout(m_gradientView);
    inner->setContentsMargins(24, 24, 24, 24);
    m_ratingTabView = new QStackedWidget(m_gradientView);
    m_ratingTabView->setObjectName("ratingTabView");
    inner->addWidget(m_ratingTabView);
    layout->addWidget(m_gradientView);
    // In the order of Page.
    m_ratingTabView->addWidget(
        buildPage("readyToRatePage", &m_readyToRateTextField, QString(),
                  {{tr("Rate Now"), "rateNowButton", &RatingController::pressedRateNowButton},
                   {tr("Remind Me Later"), "remindRateLaterButton", &RatingController::pressedRemindRateLaterButton},
                   {tr("Don't Ask Again"), "dontAskAgainButton", &RatingController::pressedDontAskAgainButton}}));
    // The label pointer is null because this text is fixed, so setupTextFields() has no need to
    // reach it.
    m_ratingTabView->addWidget(
        buildPage("readyToEmailPage", nullptr,
                  tr("You asked us to remind you about telling us what we can do better.  "
                     "Would you like to e-mail our support team now?"),
                  {{tr("Email Support"), "emailSupportButton", &RatingController::pressedEmailSupportButton},
                   {tr("Remind Me Later"), "remindEmailSupportLaterButton",
                    &RatingController::pressedRemindEmailSupportLaterButton},
                   {tr("Don't Ask Again"), "dontAskAgainButton", &RatingController::pressedDontAskAgainButton}}));
    m_ratingTabView->addWidget(
        buildPage("isHelpingPage", &m_isHelpingTextField, QString(),
                  {{tr("Yes, it's great!"), "greatButton", &RatingController::pressedGreatButton},
                   {tr("Not really, I've had problems"), "problemsButton", &RatingController::pressedProblemsButton}}));
    m_ratingTabView->addWidget(
        buildPage("thankYouPage", &m_thankYouTextField, QString(),
                  {{tr("Rate Now"), "rateNowButton", &RatingController::pressedRateNowButton},
                   {tr("Remind Me Later"), "remindRateLaterButton", &RatingController::pressedRemindRateLaterButton},
                   {tr("Don't Ask Again"), "dontAskAgainButton", &RatingController::pressedDontAskAgainButton}}));
    m_ratingTabView->addWidget(
        buildPage("sorryPage", nullptr,
                  tr("We're sorry to hear that.  Please tell our support team what went "
                     "wrong, so we can make it right."),
                  {{tr("Email Support"), "emailSupportButton", &RatingController::pressedEmailSupportButton},
                   {tr("Remind Me Later"), "remindEmailSupportLaterButton",
                    &RatingController::pressedRemindEmailSupportLaterButton},
                   {tr("Don't Ask Again"), "dontAskAgainButton", &RatingController::pressedDontAskAgainButton}}));
    resize(480, 240);
}

// Makes one page, with its text above and the buttons in a row at the right. When text is not null
// it receives the label, so the wording can be set later; the pages that use it start out blank.
// Each button's action is a member function called on this dialog. Some object names return on
// several pages, so a button has to be looked up within its page.
QWidget* RatingController::buildPage(const char* name, QLabel** text, const QString& fixedText,
                                     std::initializer_list<Button> buttons)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(fixedText, page);
    label->setObjectName("pageText");
    label->setWordWrap(true);
    label->setStyleSheet("color: white; font-size: 15px");
    layout->addWidget(label);
    if (text)
        *text = label;
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const Button& button : buttons) {
        auto* push = new QPushButton(button.title, page);
        push->setObjectName(button.name);
        row->addWidget(push);
        connect(push, &QPushButton::clicked, this, button.action);
    }
    layout->addLayout(row);
    return page;
}

void RatingController::showRatingWindow()
{
    // Must be set before setupTextFields(), which chooses its wording by it.
    m_isRunningAnUpdate = UserPreferences::updateIsInstalled();
    m_gradientView->setGradient(QColor(143, 208, 190), QColor(15, 132, 116));
    setupTextFields();
    // Type 1 or 2 takes up an earlier reminder; any other value, 0 included, starts with the
    // question whether the product helps.
    switch (UserPreferences::ratingReminderType()) {
    case 1: m_ratingTabView->setCurrentIndex(ReadyToRate); break;
    case 2: m_ratingTabView->setCurrentIndex(ReadyToEmail); break;
    default: m_ratingTabView->setCurrentIndex(IsHelping); break;
    }
    show();
    raise();
}

// The cast holds only while the constructor adds the pages in the order of Page: the third page
// added has index 2, which must be IsHelping.
RatingController::Page RatingController::currentPage() const { return Page(m_ratingTabView->currentIndex()); }

void RatingController::setupTextFields()
{
    // The texts read well with either wording, as in "rating this update in the App Store" and
    // "rating Kestrin in the App Store".
    const QString product = m_isRunningAnUpdate ? tr("this update") : QStringLiteral("Kestrin");
    m_isHelpingTextField->setText(
        tr("Now that you've had a chance to use %1, we'd like to know: is it helping to make your life easier?")
            .arg(product));
    m_thankYouTextField->setText(tr("We're glad we've made your life easier.  It would help us a lot if you'd take a "
                                    "moment to give %1 a star rating in the App Store.  Thanks!")
                                     .arg(product));
    m_readyToRateTextField->setText(
        tr("You asked us to remind you about rating %1 in the App Store.  Are you ready to rate it now?").arg(product));
}

// Only turns the page; the answer is not stored until a button on the next page is pressed.
void RatingController::pressedGreatButton() { m_ratingTabView->setCurrentIndex(ThankYou); }
void RatingController::pressedProblemsButton() { m_ratingTabView->setCurrentIndex(Sorry); }

void RatingController::pressedRateNowButton()
{
    AppSeams::urlOpener().openUrl(MakerWebAddresses::reviewPage());
    dontAskAgain(true);
}

void RatingController::pressedRemindRateLaterButton()
{
    remindLater(1);
    close();
}

void RatingController::pressedEmailSupportButton()
{
    AppSeams::urlOpener().openUrl(MakerWebAddresses::contactPage());
    // Uses the until-update preference rather than the lasting one that dontAskAgain() sets.
    UserPreferences::setDontAskForRatingUntilUpdate(true);
    close();
}

void RatingController::pressedRemindEmailSupportLaterButton()
{
    remindLater(2);
    close();
}

void RatingController::pressedDontAskAgainButton() { dontAskAgain(true); }

// Stores the answer in either case; with closeWindow false the dialog stays open.
void RatingController::dontAskAgain(bool closeWindow)
{
    UserPreferences::setDontAskForRatingAgain(true);
    if (closeWindow)
        close();
}
