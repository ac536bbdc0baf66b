#pragma once
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

class CardField;
class FillgateService;
class QUrl;
class KestrinError;

// What a card field's type makes of it as a link, and the checks of a change of its type.
namespace CardFieldLinks {

// Web links, e-mail addresses, phone numbers and Fillgate web links.
bool isLinkedFieldType(int64_t type);
bool isLinkedField(const CardField& field);
// "http://", "mailto:", "tel:%@" or "skype:%@?call" (Skype found and preferred); null for a
// field that is no link.
QString schemeForField(const CardField& field);
// Opens the field's value: with its own scheme as it is (asking first for a scheme that may run
// something), else with the type's prefix; a Fillgate web link on a card with a user name and a
// password goes to the log-in server. False when the field is no link or has no value.
bool launchFieldLink(CardField& field, FillgateService& fillgate);

// Opens the URL, asking first when its scheme is not one that opens without running anything
// (http, https, ftp, mailto, tel, sms, skype). False when the user declined.
bool openLink(const QUrl& url);

// Whether Skype is installed: looked up once per run. Tests set the answer.
bool isSkypeInstalled();
void setSkypeInstalledForTesting(std::optional<bool> installed);

// Checks a proposed type: a second field of a Fillgate role asks whether this one takes the role
// (No puts the current type back into *proposedType); a field with content cannot become a Date,
// nor Numeric unless it holds a number in the user's locale. False with error 0 when refused.
bool validateType(CardField& field, int64_t* proposedType, KestrinError* error);

// A field type as its name ("Text" for a type out of range); null for a value that is no number.
QString transformedFieldTypeValue(const QVariant& value);

} // namespace CardFieldLinks
