/*
 * Turns a request for a password into a call of one of four generators and their result into text
 * or an error. The request is checked, its strings become bytes, the type selects the generator,
 * and the result code decides between the password and a failure. Failures go through frontCode,
 * which maps the generators' codes to those of the message table, and messageForCode, which looks
 * up the translated text. The memory aid is handed over only after success.
 */
#include "passgen/GeneratePassword.h"

#include "passgen/MnemonicPassword.h"
#include "passgen/PasswordCore.h"
#include "passgen/PlatformRandomSource.h"
#include "passgen/PronounceablePassword.h"
#include "passgen/RandomPassword.h"
#include "passgen/WordPassword.h"

#include <QByteArray>
#include <QCoreApplication>

using namespace passgen;

const char* const GeneratePassword::kErrorDomain = "com.zoverivir.DadiDazizuv.ErrorDomain";

namespace {

// These share one numbering with the core's result codes, since both index kMessages. 4 is also
// the core's ResultInternalFailure; 12, 16 and 17 lie above every core code.
enum FrontCode {
    CodeUnknown = 4,
    CodeNoOptions = 12,
    CodeDictionaryLengthTooSmall = 16,
    CodeDictionaryLengthTooLarge = 17,
};

// Dictionary words fit lengths up to 28 (warped 26); a refused length above this is too long.
constexpr int kLongestTooShortDictionaryLength = 9;

// Type 4 uses this set in place of the user's punctuation.
constexpr const char* kWarpedPunctuation = "-_=.,>";

// By code, 1 to 17; the English text is the key of its translations.
const char* const kMessages[] = {
    nullptr,
    QT_TRANSLATE_NOOP("GeneratePassword",
                      "No characters are allowed. Please choose some of the \"Allowed Characters\" options."),
    QT_TRANSLATE_NOOP("GeneratePassword", "The length is not valid."),
    QT_TRANSLATE_NOOP("GeneratePassword", "There was no punctuation provided."),
    QT_TRANSLATE_NOOP("GeneratePassword", "Unknown error"),
    QT_TRANSLATE_NOOP("GeneratePassword", "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\"."),
    QT_TRANSLATE_NOOP("GeneratePassword", "The dictionary was not found."),
    QT_TRANSLATE_NOOP("GeneratePassword", "There were no exclusions provided. Please enter some exclusion alphanumeric "
                                          "characters in the exclusions box, or uncheck the \"Exclude\" option."),
    QT_TRANSLATE_NOOP("GeneratePassword", "Exclusions can only be alphanumeric characters (a-z, A-Z, and 0-9)."),
    QT_TRANSLATE_NOOP("GeneratePassword", "There are more than 20 exclusion characters provided."),
    QT_TRANSLATE_NOOP("GeneratePassword", "There is a conflict: an entire Allowed Character set is being excluded."),
    QT_TRANSLATE_NOOP(
        "GeneratePassword",
        "Invalid punctuation: the valid characters are ! @ # $ ^ & * ( ) - = \" ' | : ; / ~ % + [ ] { } , . ? < > _"),
    QT_TRANSLATE_NOOP("GeneratePassword",
                      "No characters are allowed. Please choose some of the \"Allowed Characters\" options."),
    QT_TRANSLATE_NOOP(
        "GeneratePassword",
        "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\" to generate a dictionary password."),
    QT_TRANSLATE_NOOP(
        "GeneratePassword",
        "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\" to generate a mnemonic sentence password."),
    QT_TRANSLATE_NOOP(
        "GeneratePassword",
        "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\" to generate a pronounceable password."),
    QT_TRANSLATE_NOOP("GeneratePassword", "The length is too small for a dictionary password."),
    QT_TRANSLATE_NOOP("GeneratePassword", "The length is too large for a dictionary password."),
};
constexpr int kLastCode = CodeDictionaryLengthTooLarge;

// Keeps the core codes that have a message of their own and turns the others, internal failure
// included, into CodeUnknown. For the dictionary types a refused length is split by the length
// asked for: a refused 9 becomes 16, a refused 30 becomes 17. The length is the user's, not the
// core's size, which is one larger.
int frontCode(int type, int coreCode, int length)
{
    switch (coreCode) {
    case ResultNoCharacterClass:
    case ResultNoPunctuation:
    case ResultNoLetters:
    case ResultNoExclusions:
    case ResultExclusionNotAlphanumeric:
    case ResultTooManyExclusions:
    case ResultAllowedSetExcluded:
    case ResultPunctuationNotAllowed: return coreCode;
    case ResultLengthNotValid:
        if (type == 3 || type == 4)
            return length > kLongestTooShortDictionaryLength ? CodeDictionaryLengthTooLarge
                                                             : CodeDictionaryLengthTooSmall;
        return coreCode;
    default: return CodeUnknown;
    }
}

// In UTF-8 a character above 0x7F takes two or more bytes, and the core would see each byte as a
// character. An empty or null text passes.
bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// The core works on bytes; a null string stays absent.
const char* bytesOrAbsent(const QString& text, const QByteArray& bytes)
{
    // The null test has to look at the QString: the bytes of a null string still yield a valid
    // pointer to an empty text. The pointer belongs to bytes, which must outlive its use.
    return text.isNull() ? nullptr : bytes.constData();
}

QString asciiText(const SecretText& text)
{
    // One byte becomes one character, which is right because the generators work in ASCII.
    return QString::fromLatin1(text.view().data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString GeneratePassword::messageForCode(int code)
{
    // Entry 0 is null and must not reach translate, so the range starts at 1.
    const char* message = (code >= 1 && code <= kLastCode) ? kMessages[code] : kMessages[CodeUnknown];
    return QCoreApplication::translate("GeneratePassword", message);
}

QString GeneratePassword::generatePasswordType(int type, unsigned options, const QString& punctuation,
                                               const QString& exclusions, int length, QString* memoryAid,
                                               PasswordGeneratorError* error)
{
    // Lives for this call only, so each password starts from freshly fetched random words.
    PlatformRandomSource source;
    return generatePasswordType(type, options, punctuation, exclusions, length, memoryAid, error, source);
}

QString GeneratePassword::generatePasswordType(int type, unsigned options, const QString& punctuation,
                                               const QString& exclusions, int length, QString* memoryAid,
                                               PasswordGeneratorError* error, RandomSource& source)
{
    // Fills the error if the caller wants one and answers the null string that marks failure. It
    // does not touch memoryAid.
    auto fail = [&](int code) {
        if (error)
            *error = PasswordGeneratorError{QString::fromLatin1(kErrorDomain), code, messageForCode(code)};
        return QString();
    };
    // Comes before the type is looked at, so an unknown type without options also gets code 12.
    if (options == 0)
        return fail(CodeNoOptions);
    // Type 0 checks the punctuation against the allowed set; the others take the user's as it
    // is, but never a character the ASCII core cannot hold.
    if ((options & OptionPunctuation) && type >= 1 && type <= 3 && !isAscii(punctuation))
        return fail(ResultPunctuationNotAllowed);

    // Named variables, because the pointers taken below refer to their contents until the
    // generator returns.
    const QByteArray punctuationBytes = punctuation.toUtf8();
    const QByteArray exclusionBytes = exclusions.toUtf8();
    const char* chosenPunctuation = bytesOrAbsent(punctuation, punctuationBytes);
    const char* chosenExclusions = bytesOrAbsent(exclusions, exclusionBytes);
    // The core takes the length plus one: 8 becomes 9, and a negative length becomes 0, which is
    // refused like the 1 that stands for length 0. The cast comes before the addition, so the
    // largest int cannot overflow.
    const uint32_t size = length < 0 ? 0 : static_cast<uint32_t>(length) + 1;

    SecretText password;
    SecretText aid;
    bool aidMade = false;
    // Stays as it is for a type outside 0 to 4, which therefore ends as "Unknown error".
    int code = ResultInternalFailure;
    switch (type) {
    case 0: code = generateRandomPassword(source, options, chosenPunctuation, chosenExclusions, size, password); break;
    case 1:
        code = generateMnemonicPassword(source, options, chosenPunctuation, size, password, aid);
        // May be set before the code is checked, since a failure returns before the aid is copied.
        aidMade = true;
        break;
    case 2:
        // This generator sets aidMade itself, because it makes no aid when the options hold no
        // letters.
        code = generatePronounceablePassword(source, options, chosenPunctuation, size, password, aid, aidMade);
        break;
    case 3:
        code = generateWordPassword(source, options, false, chosenPunctuation, size, password, aid);
        aidMade = true;
        break;
    case 4:
        // Digits and punctuation are switched on whatever the user chose, and the user's own
        // punctuation is ignored.
        code = generateWordPassword(source, options | OptionDigits | OptionPunctuation, true, kWarpedPunctuation, size,
                                    password, aid);
        aidMade = true;
        break;
    default: break;
    }
    if (code != ResultSuccess)
        return fail(frontCode(type, code, length));
    if (memoryAid && aidMade)
        *memoryAid = asciiText(aid);
    return asciiText(password);
}
