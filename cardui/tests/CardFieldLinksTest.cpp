/*
 * Checks what happens when a card field is used as a link and when its type is changed. The
 * fixture replaces the outside world: the scripted seams collect opened URLs and answer alerts,
 * and a recording service stands in for Fillgate. Tests put values into cards of a test wallet,
 * launch a field and compare what reached either receiver. Preferences and the Skype override are
 * process-wide, so the fixture resets them after each test.
 */
#include "CardTestWallet.h"

#include "appkit/KestrinError.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/FillgateService.h"
#include "appkit/testing/AppTestKit.h"
#include "cardui/CardFieldLinks.h"
#include "walletmodel/CardField.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace CardFieldLinks;

namespace {

// Returns true so that the launch counts as handled, and keeps the address, user name and password
// in that order for the tests to compare.
class RecordingFillgate : public FillgateService {
public:
    bool openUrl(const QString& url, const QString& userName, const QString& password) override
    {
        calls << QStringList{url, userName, password};
        return true;
    }
    QList<QStringList> calls;
};

// Password card (type 4): user name 0x8017, password 0x8018, log-in URL 0x8019, phone 0x801D.
// Contact (type 3): e-mail 0x801C, web site 0x801D, phone 0x8018.
class CardFieldLinksTest : public ::testing::Test {
protected:
    // These settings outlive the fixture object. Without the reset, a Skype or Fillgate choice
    // made in one test would change where links go in the next.
    ~CardFieldLinksTest() override
    {
        setSkypeInstalledForTesting(std::nullopt);
        UserPreferences::setUseSkypeForPhoneLinks(false);
        UserPreferences::setDisableFillgate(false);
    }

    // Returns just the URLs opened by this call, because the list is cleared first. An empty
    // result can mean that Fillgate took the link or that the user cancelled, as launchFieldLink
    // must return true in both cases. The calls recorded by Fillgate are not cleared and add up
    // over a test.
    QList<QUrl> launch(const std::shared_ptr<CardObject>& card, uint32_t fieldId)
    {
        seams.urls.opened.clear();
        EXPECT_TRUE(launchFieldLink(*card->fieldById(fieldId), fillgate));
        return seams.urls.opened;
    }

    apptesting::ScriptedSeams seams;
    RecordingFillgate fillgate;
    CardTestWallet wallet;
};

} // namespace

TEST_F(CardFieldLinksTest, LinksOpenWithTheirTypesScheme)
{
    struct Case {
        uint32_t fieldId;
        const char* value;
        const char* opened;
    };
    auto contact = wallet.addCard(3);
    const std::vector<Case> cases = {
        {0x8018, "020 7946 0000", "tel:02079460000"},
        {0x801D, "example.com", "http://example.com"},
        {0x801D, "https://example.com/x", "https://example.com/x"},
        {0x801D, "ftp://files.example/a", "ftp://files.example/a"},
        {0x801C, "a@b.example", "mailto:a@b.example"},
    };
    for (const Case& c : cases) {
        contact->fieldById(c.fieldId)->setObjectValue(QString::fromUtf8(c.value));
        EXPECT_EQ(launch(contact, c.fieldId), QList<QUrl>{QUrl(QString::fromUtf8(c.opened))}) << c.value;
    }
}

TEST_F(CardFieldLinksTest, PhoneLinksUseSkypeOnlyWhenFoundAndPreferred)
{
    auto contact = wallet.addCard(3, {{0x8018, "020 7946 0000"}});
    UserPreferences::setUseSkypeForPhoneLinks(true);
    setSkypeInstalledForTesting(true);
    EXPECT_EQ(launch(contact, 0x8018), QList<QUrl>{QUrl("skype:02079460000?call")});
    // The preference is still on here, so this shows that it has no effect when Skype is not
    // found. The last case turns that round: found, but not preferred.
    setSkypeInstalledForTesting(false);
    EXPECT_EQ(launch(contact, 0x8018), QList<QUrl>{QUrl("tel:02079460000")});
    UserPreferences::setUseSkypeForPhoneLinks(false);
    setSkypeInstalledForTesting(true);
    EXPECT_EQ(launch(contact, 0x8018), QList<QUrl>{QUrl("tel:02079460000")});
}

TEST_F(CardFieldLinksTest, ALogInLinkWithCredentialsGoesToFillgate)
{
    auto login = wallet.addCard(4, {{0x8017, "anna"}, {0x8018, "s3cret"}, {0x8019, "example.com/login"}});
    EXPECT_TRUE(launch(login, 0x8019).isEmpty());
    ASSERT_EQ(fillgate.calls.size(), 1);
    EXPECT_EQ(fillgate.calls.front(), (QStringList{"http://example.com/login", "anna", "s3cret"}));

    UserPreferences::setDisableFillgate(true);
    EXPECT_EQ(launch(login, 0x8019), QList<QUrl>{QUrl("http://example.com/login")});
    UserPreferences::setDisableFillgate(false);

    auto noPassword = wallet.addCard(4, {{0x8017, "anna"}, {0x8019, "example.com/login"}});
    EXPECT_EQ(launch(noPassword, 0x8019), QList<QUrl>{QUrl("http://example.com/login")});
    // Still the one call from the start: neither the disabled service nor the card without a
    // password reached Fillgate.
    EXPECT_EQ(fillgate.calls.size(), 1);
}

TEST_F(CardFieldLinksTest, AValueWithAnotherSchemeAsksFirst)
{
    auto contact = wallet.addCard(3, {{0x801D, "file:///home/someone/run.sh"}});
    // The second argument is the index of the button pressed. With the buttons Open and Cancel, 1
    // cancels and 0 opens.
    seams.alerts.expect(QString::fromUtf8("Open \u201cfile:///home/someone/run.sh\u201d?"), 1);
    EXPECT_TRUE(launch(contact, 0x801D).isEmpty());
    seams.alerts.expect(QString::fromUtf8("Open \u201cfile:///home/someone/run.sh\u201d?"), 0);
    EXPECT_EQ(launch(contact, 0x801D), QList<QUrl>{QUrl("file:///home/someone/run.sh")});
    ASSERT_EQ(seams.alerts.shown().size(), 2);
    EXPECT_EQ(seams.alerts.shown().front().buttons, (QStringList{"Open", "Cancel"}));
}

TEST_F(CardFieldLinksTest, FieldsThatAreNoLinksOrEmptyOpenNothing)
{
    for (int type : {0, 1, 5, 6, 8, 9, 10, 11, 12})
        EXPECT_FALSE(isLinkedFieldType(type)) << type;
    for (int type : {2, 3, 4, 7})
        EXPECT_TRUE(isLinkedFieldType(type)) << type;
    auto login = wallet.addCard(4, {{0x8016, "Mail server"}});
    EXPECT_FALSE(launchFieldLink(*login->fieldById(0x8016), fillgate)); // text
    EXPECT_FALSE(launchFieldLink(*login->fieldById(0x8019), fillgate)); // empty link
    EXPECT_TRUE(seams.urls.opened.isEmpty());
}

TEST_F(CardFieldLinksTest, ChangingATypeChecksTheRoleAndTheContent)
{
    auto login = wallet.addCard(4, {{0x8016, "12.5"}, {0x801A, "12ab"}});
    // A second user name field asks once; No keeps the type.
    seams.alerts.expect("A different field is already assigned to this role.  Do you want this field to serve as "
                        "the Fillgate Username field instead?",
                        1);
    // The type is passed in and out: validateType may replace it. Declining the role turns 8 into
    // 0 and still returns true, so a caller has to use the value it gets back.
    int64_t proposed = 8;
    EXPECT_TRUE(validateType(*login->fieldById(0x801B), &proposed, nullptr));
    EXPECT_EQ(proposed, 0);
    EXPECT_TRUE(seams.alerts.allAnswered());
    // The role's own field asks nothing.
    proposed = 8;
    // No alert is scripted for this call, so a question here would not go unnoticed.
    EXPECT_TRUE(validateType(*login->fieldById(0x8017), &proposed, nullptr));
    EXPECT_EQ(proposed, 8);

    // Fixes the decimal separator as a point, so that "12.5" reads alike on any machine. The
    // system locale is put back below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    proposed = 10;
    EXPECT_TRUE(validateType(*login->fieldById(0x8016), &proposed, nullptr));
    // Starts at -1 so that the code 0 checked below proves the failed validation filled the error
    // in.
    KestrinError error(-1);
    EXPECT_FALSE(validateType(*login->fieldById(0x801A), &proposed, &error));
    EXPECT_EQ(error.code(), 0);
    proposed = 11;
    // Type 11 refuses the same "12.5" that type 10 has just accepted.
    EXPECT_FALSE(validateType(*login->fieldById(0x8016), &proposed, nullptr));
    EXPECT_TRUE(validateType(*login->fieldById(0x801B), &proposed, nullptr)); // empty
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(transformedFieldTypeValue(7), QStringLiteral("Fillgate Web Link"));
    // An unknown type number falls back to the text name, while a null variant stays null.
    EXPECT_EQ(transformedFieldTypeValue(99), QStringLiteral("Text"));
    EXPECT_TRUE(transformedFieldTypeValue(QVariant()).isNull());
}
