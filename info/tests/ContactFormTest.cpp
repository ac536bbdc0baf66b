#include "info/ContactForm.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace contactform;

namespace {

// The values are set by position: short version, build, platform, support ID. The tests change
// single fields of this complete installation.
Installation debian()
{
    return {QStringLiteral("1.2"), QStringLiteral("345"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
            QStringLiteral("123-456-789-012")};
}

// Decodes a form as a server would: "+" is a blank, then %XX.
QList<QPair<QString, QString>> decodeForm(const QByteArray& body)
{
    QByteArray plus = body;
    // This must come before the percent decoding, or a real plus, sent as %2B, would end as a
    // blank.
    plus.replace('+', ' ');
    QList<QPair<QString, QString>> fields;
    // Splitting before decoding keeps an "&" inside a value, sent as %26, from starting a new
    // field.
    for (const QByteArray& field : plus.split('&')) {
        const qsizetype equals = field.indexOf('=');
        fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(field.left(equals))),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(field.mid(equals + 1)))});
    }
    return fields;
}

} // namespace

TEST(ContactForm, TheBodyHasTheSevenFieldsInOrderEncoded)
{
    EXPECT_EQ(formBody(debian()),
              "chrome=reduce&seed_key=Tq3VmwKd8sJz&seed_product=product_kestrin&seed_platform=linux"
              "&seed_product_version=1.2+build+345&seed_platform_version=Debian+GNU%2FLinux+12+%28bookworm%29"
              "&seed_support_id=123-456-789-012");
}

TEST(ContactForm, MissingValuesReadAsTheFormSays)
{
    Installation installation = debian();
    installation.supportID.reset();
    EXPECT_TRUE(formBody(installation).endsWith("&seed_support_id=No+support+ID"));
    // With no short version the blank before "build" stays and shows as the leading "+".
    installation.shortVersion.clear();
    EXPECT_TRUE(formBody(installation).contains("&seed_product_version=+build+345&"));
}

TEST(ContactForm, ValuesWithTheFormsOwnCharactersDecodeBackToThemselves)
{
    // Holds the form's separators, a literal "%20" that must not come back as a blank, and
    // characters of two and three UTF-8 bytes.
    const QString awkward = QStringLiteral("a&b=c+d%20e f~g/h\u00e9\u20ac*-._");
    const Installation installation{awkward, awkward, awkward, awkward};
    const auto fields = decodeForm(formBody(installation));
    // Stops the test here on a wrong count, as the indexes below reach 6.
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[4].second, awkward + QStringLiteral(" build ") + awkward);
    EXPECT_EQ(fields[5].second, awkward);
    EXPECT_EQ(fields[6].second, awkward);
    EXPECT_EQ(formEncode(QStringLiteral("*-._ ~\u00e9")), "*-._+%7E%C3%A9");
}

TEST(ContactForm, OnlyTheContactAddressAndItsSubPagesStayInTheWindow)
{
    const QString contact = QStringLiteral("https://www.example.com/contact");
    // The same host is not enough: the site's root and the http form of the contact address both
    // go to the browser.
    const std::pair<QUrl, Navigation> cases[] = {
        {QUrl(), Navigation::Allow},
        {QUrl(contact), Navigation::Allow},
        {QUrl(contact + QStringLiteral("/thanks?x=1")), Navigation::Allow},
        {QUrl(QStringLiteral("https://www.example.com/")), Navigation::OpenInBrowser},
        {QUrl(QStringLiteral("http://www.example.com/contact")), Navigation::OpenInBrowser},
        {QUrl(QStringLiteral("https://other.example/contact")), Navigation::OpenInBrowser},
        {QUrl(QStringLiteral("mailto:help@example.com")), Navigation::OpenInBrowser},
    };
    for (const auto& [url, decision] : cases)
        EXPECT_EQ(navigationFor(url, contact), decision) << url.toString().toStdString();
}
