/*
 * Turns the values of card fields into URLs and opens them, and checks a change of a field's type.
 * A launch takes the scheme from the field's type, completes or parses the value, asks the user
 * about schemes off the short list, and then goes through Fillgate with the log-in or straight to
 * the URL opener. The type check keeps the log-in roles from being doubled unnoticed and tests
 * whether existing text fits a number or date type.
 */
#include "cardui/CardFieldLinks.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/KestrinError.h"
#include "appkit/UrlOpener.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/FillgateService.h"
#include "base/QtStrings.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QMainWindow>
#include <QStandardPaths>
#include <QStatusBar>
#include <QUrl>

namespace CardFieldLinks {
namespace {

// These numbers are compared with what CardField::type() returns, so changing one would give
// existing fields another meaning.
enum FieldType : int64_t {
    WebLink = 2,
    Email = 3,
    Phone = 4,
    Table = 5,
    Logo = 6,
    FillgateWebLink = 7,
    FillgateUsername = 8,
    FillgatePassword = 9,
    Numeric = 10,
    Date = 11,
};

// Returned by reference, so the setter for tests and isSkypeInstalled share one object. Empty
// means that the computer is searched.
std::optional<bool>& skypeOverride()
{
    static std::optional<bool> installed;
    return installed;
}

// Schemes a click may open without asking: none of them runs anything on this computer.
bool opensWithoutAsking(const QUrl& url)
{
    static const QStringList safe = {"http", "https", "ftp", "mailto", "tel", "sms", "skype"};
    return safe.contains(url.scheme().toLower());
}

// A value the URL parser accepts as a whole, scheme and all.
std::optional<QUrl> parsedUrl(const QString& text)
{
    // "example.com" parses but has no scheme, so it counts as no URL here and the caller must add
    // one.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QString tr(const char* text) { return QCoreApplication::translate("CardFieldLinks", text); }

// Not modal: the site is open already, and the user only learns why nothing was filled in.
void showOpenedWithoutFillingNotice()
{
    // When the active window is not a main window, or there is none, the notice is dropped.
    if (auto* window = qobject_cast<QMainWindow*>(QApplication::activeWindow()))
        window->statusBar()->showMessage(
            tr("The site was opened without filling in the log-in: the log-in server could not be used."), 10000);
}

bool askToOpen(const QUrl& url)
{
    const QString question = tr("Open \u201c%1\u201d?").arg(url.toString());
    return Alert::showAlertWithTitle(question, QString(), tr("Open"), tr("Cancel")) == Alert::firstButtonReturn;
}

} // namespace

// False means the user refused. True means the URL was handed to the opener, whose outcome is not
// reported.
bool openLink(const QUrl& url)
{
    if (!opensWithoutAsking(url) && !askToOpen(url))
        return false;
    AppSeams::urlOpener().openUrl(url);
    return true;
}

bool isLinkedFieldType(int64_t type)
{
    return type == WebLink || type == Email || type == Phone || type == FillgateWebLink;
}

bool isLinkedField(const CardField& field) { return isLinkedFieldType(field.type()); }

bool isSkypeInstalled()
{
    // Tests whether an override is set, not its value, so an override of false also skips the
    // search.
    if (skypeOverride())
        return *skypeOverride();
    // Searched once per run: Skype installed later is noticed only after a restart.
    static const bool installed = !QStandardPaths::findExecutable(QStringLiteral("skype")).isEmpty() ||
                                  !QStandardPaths::findExecutable(QStringLiteral("skypeforlinux")).isEmpty();
    return installed;
}

void setSkypeInstalledForTesting(std::optional<bool> installed) { skypeOverride() = installed; }

// For web and mail fields the result is a prefix; for phones it is a pattern whose %@ stands for
// the number. A type without a link gives a null string, which launchFieldLink tests for.
QString schemeForField(const CardField& field)
{
    switch (field.type()) {
    case WebLink:
    case FillgateWebLink: return QStringLiteral("http://");
    case Email: return QStringLiteral("mailto:");
    case Phone:
        return isSkypeInstalled() && UserPreferences::useSkypeForPhoneLinks() ? QStringLiteral("skype:%@?call")
                                                                              : QStringLiteral("tel:%@");
    default: return QString();
    }
}

// False means that there was nothing to launch: an empty value or a type without a link. True
// means the click was dealt with, also when the user declined or the value made no valid URL.
bool launchFieldLink(CardField& field, FillgateService& fillgate)
{
    QString value = field.stringValue();
    if (value.isEmpty())
        return false;
    const QString scheme = schemeForField(field);
    if (scheme.isNull())
        return false;
    // Only phone numbers lose their spaces: "555 01 23" becomes "5550123" and then "tel:5550123".
    if (field.type() == Phone)
        value.remove(u' ');

    std::optional<QUrl> url;
    if (value.contains(u':'))
        url = parsedUrl(value);
    if (url) {
        // A value brought by an import, a sibling file or sync may name a script or a program.
        if (!opensWithoutAsking(*url) && !askToOpen(*url))
            return true;
    } else {
        const QString text =
            field.type() == Phone ? QString(scheme).replace(QStringLiteral("%@"), value) : scheme + value;
        url = parsedUrl(text);
        if (!url)
            return true;
    }

    // Fillgate is used only when the card is still there and has both a user name and a password
    // field; otherwise the link opens like an ordinary one at the end.
    if (field.type() == FillgateWebLink && !UserPreferences::disableFillgate()) {
        if (std::shared_ptr<CardObject> card = field.owner()) {
            const auto userField = card->findFirstFieldWithType(FillgateUsername, true);
            const auto passwordField = card->findFirstFieldWithType(FillgatePassword, true);
            if (userField && passwordField) {
                QString userName = userField->stringValue();
                QString password = passwordField->stringValue();
                const bool filled = fillgate.openUrl(QString::fromUtf8(url->toEncoded()), userName, password);
                // The local copies are wiped right after the call, before its result is looked at,
                // so both outcomes are covered.
                wipeString(userName);
                wipeString(password);
                if (!filled)
                    showOpenedWithoutFillingNotice();
                // Returns even when nothing was filled in, because the site is open by then and
                // the call below would open it a second time.
                return true;
            }
        }
    }
    AppSeams::urlOpener().openUrl(*url);
    return true;
}

// Has two ways to turn a type down: it returns false with an error when the text does not fit, or
// returns true with *proposedType set back to the field's present type when the user keeps a
// log-in role where it is.
bool validateType(CardField& field, int64_t* proposedType, KestrinError* error)
{
    const int64_t type = *proposedType;
    if (type == FillgateWebLink || type == FillgateUsername || type == FillgatePassword) {
        std::shared_ptr<CardObject> card = field.owner();
        if (!card)
            return true;
        bool others = false;
        // The field itself is skipped by its identifier, so choosing the role it already has asks
        // nothing.
        for (const auto& holder : card->findFieldsWithType(uint32_t(type)))
            others = others || holder->fieldId() != field.fieldId();
        if (!others)
            return true;
        const QString message = tr("A different field is already assigned to this role.  Do you want this field "
                                   "to serve as the %1 field instead?")
                                    .arg(CardDefinitions::fieldTypeName(type));
        // On Yes the proposed type stands, and the field that held the role is not changed here.
        if (Alert::showAlertWithTitle(message, QString(), tr("Yes"), tr("No")) != Alert::firstButtonReturn)
            *proposedType = field.type();
        return true;
    }
    QString value = field.stringValue();
    bool accepted = true;
    // An empty value fits every type. Otherwise Numeric needs a number in the user's locale, so
    // "1,5" passes where the comma is the decimal sign, and Date is refused.
    if (!value.isEmpty()) {
        if (type == Numeric) {
            bool ok = false;
            QLocale().toDouble(value, &ok);
            accepted = ok;
        } else if (type == Date) {
            accepted = false;
        }
    }
    // The copy may hold a secret, so it is wiped whether or not the type was accepted.
    wipeString(value);
    if (!accepted && error)
        *error = KestrinError::errorWithCode(0);
    return accepted;
}

QString transformedFieldTypeValue(const QVariant& value)
{
    // An invalid variant or one that is no whole number gives a null string, while the text "10"
    // converts and is looked up as type 10.
    bool ok = false;
    const qlonglong type = value.toLongLong(&ok);
    if (!value.isValid() || !ok)
        return QString();
    return CardDefinitions::fieldTypeName(type);
}

} // namespace CardFieldLinks
