#pragma once
#include <QDialog>

class GradientView;
class QLabel;
class QStackedWidget;

// The rating prompt the launch shows when it is due: is Kestrin helping? then thanks and a
// review, or sorry and e-mail support; reminders move the next prompt three days ahead. Closing
// by the window's close button changes nothing, so the prompt comes again at the next launch.
class RatingController : public QDialog {
    Q_OBJECT
public:
    enum Page { ReadyToRate, ReadyToEmail, IsHelping, ThankYou, Sorry };

    explicit RatingController(QWidget* parent = nullptr);

    void showRatingWindow();
    Page currentPage() const;
    bool isRunningAnUpdate() const { return m_isRunningAnUpdate; }

    void pressedGreatButton();
    void pressedProblemsButton();
    void pressedRateNowButton();
    void pressedRemindRateLaterButton();
    void pressedEmailSupportButton();
    void pressedRemindEmailSupportLaterButton();
    void pressedDontAskAgainButton();
    void dontAskAgain(bool close);

private:
    void setupTextFields();
    struct Button {
        QString title;
        const char* name;
        void (RatingController::*action)();
    };
    QWidget* buildPage(const char* name, QLabel** text, const QString& fixedText,
                       std::initializer_list<Button> buttons);

    bool m_isRunningAnUpdate = false;
    GradientView* m_gradientView;
    QStackedWidget* m_ratingTabView;
    QLabel* m_isHelpingTextField = nullptr;
    QLabel* m_thankYouTextField = nullptr;
    QLabel* m_readyToRateTextField = nullptr;
};
