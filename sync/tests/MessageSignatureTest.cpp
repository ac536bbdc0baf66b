// Every format the engine fills at run time (the "Sync" string table and the numbered messages)
// is checked against the arguments its callers pass, so that a text whose "%ls" meets a number
// can never reach the formatter.
#include "base/posix/StringTable.h"
#include "sync/log/SyncMessages.h"
#include "sync/log/SyncTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The arguments a format reads, one kind each ("ls", "d", "hu", "ld" ...).
std::vector<std::string> formatArguments(const std::wstring& format)
{
    // The result follows the order in which the formatter takes its arguments, so an index into it
    // is the position of an argument. "%ls (%u)" gives {"ls", "u"}, and a text without a percent
    // sign gives an empty list.
    std::vector<std::string> kinds;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        size_t j = i + 1;
        // Flags change only the look of the output and take no argument. In "%-3u" the minus is
        // passed over here; in "%08.8x" the leading 0 is, and the loop below takes the rest,
        // "8.8".
        while (j < format.size() && std::wstring(L"-+ #0").find(format[j]) != std::wstring::npos)
            ++j;
        while (j < format.size() && (iswdigit(format[j]) || format[j] == L'.' || format[j] == L'*')) {
            // A star makes the formatter fetch the width or precision from an int argument of its
            // own, ahead of the value. "%.*ls" therefore gives {"d", "ls"}, and a caller has to
            // pass both in that order.
            if (format[j] == L'*')
                kinds.push_back("d");
            ++j;
        }
        std::string kind;
        // The length letters stay in the kind, since they settle how wide an argument is read:
        // "%hu" gives "hu" and "%lld" gives "lld". Another length letter is taken as the
        // conversion letter itself: "%zu" becomes "z", which reads() accepts for no argument.
        while (j < format.size() && (format[j] == L'h' || format[j] == L'l' || format[j] == L'q'))
            kind += char(format[j++]);
        if (j < format.size())
            kind += char(format[j]);
        // Leaves i on the conversion letter, which the loop's own ++i then steps over. Otherwise
        // the second sign of "%%" would be taken for the start of a new conversion, and "%%d"
        // would seem to ask for a number.
        i = j;
        // "%%" prints a percent sign and reads nothing. Listing it would shift the arguments after
        // it by one position.
        if (kind != "%")
            kinds.push_back(kind);
    }
    return kinds;
}

std::vector<std::string> split(const std::string& list)
{
    // Parts are taken as they stand, without trimming. "ls,u" gives {"ls", "u"}, but "ls, u" would
    // give " u", whose blank counts as a width in reads() and matches no conversion, so rows are
    // written without blanks.
    std::vector<std::string> parts;
    size_t start = 0;
    // An empty list gives no parts rather than one empty part. Rows with "" depend on this: for
    // them expectFits then allows no conversion at all.
    while (start < list.size()) {
        const size_t comma = list.find(',', start);
        // For the last part comma is npos, so the count is far larger than what is left and substr
        // stops at the end of the string. In "ls,u" the second round starts at 3 and takes "u".
        parts.push_back(list.substr(start, comma - start));
        // Has to come before the step below: npos + 1 wraps to 0, and the loop would start over at
        // the first part without end.
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// Whether a conversion reads what the caller passes: the same text or number width; the integer
// conversions d, i, u, x, X, o and c read any integer of their width, and a plain one also reads a
// 16-bit argument, which the call promotes to int.
bool reads(const std::string& conversion, const std::string& passed)
{
    // Text has to match exactly, whichever side it is on. "ls" and "s" point to characters of
    // different width, so neither stands in for the other, and a number read as a pointer would
    // send the formatter to an arbitrary address.
    if (conversion == "ls" || conversion == "s" || passed == "ls" || passed == "s")
        return conversion == passed;
    const std::string width = conversion.substr(0, conversion.size() - 1);
    const char letter = conversion.back();
    // Of the passed kind only the width counts, so the sign is ignored and "x" given "u" is
    // accepted. A floating-point letter such as f is not in the set and is refused.
    const bool integer = std::string("diuxXoc").find(letter) != std::string::npos;
    const std::string passedWidth = passed.substr(0, passed.size() - 1);
    // The allowance for promotion runs one way. "x" given "hu" passes, while "hd" given "d" fails,
    // since the formatter would cut the value to 16 bits. "ld" given "d" fails too, even where
    // long and int have the same size.
    return integer && (width == passedWidth || (width.empty() && passedWidth == "h"));
}

// A format may use fewer arguments than its callers pass, never more or others.
void expectFits(const std::wstring& format, const std::string& passedList, const std::string& what)
{
    // Both lists are in argument order and are compared by position. Two swapped arguments of
    // different kinds show up here; two of the same kind, as in a row "ls,ls", do not.
    const std::vector<std::string> conversions = formatArguments(format);
    const std::vector<std::string> passed = split(passedList);
    // Fatal, because the loop below reads passed up to the number of conversions. It ends only
    // this function: the calling test is marked as failed and goes on with its next text.
    ASSERT_LE(conversions.size(), passed.size()) << what;
    for (size_t i = 0; i < conversions.size(); ++i)
        EXPECT_TRUE(reads(conversions[i], passed[i]))
            << what << " argument " << i + 1 << ": " << conversions[i] << " given " << passed[i];
}

// What the callers of each key pass.
const std::map<std::string, std::string> kKeyArguments = {
    {"IDS_NONAME", ""},
    {"IDS_DEVICEFILESPECFORUIFORMAT", "ls,ls"},
    {"IDS_SYNCEXCEPTION_FORMATSTRING", "ls"},
    {"IDS_SYNCEXCEPTION_UNEXPECTEDERROR", "d"},
    {"IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID", "hu,u,u"},
    {"IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID_LEFTMOSTBIT", "hu,u"},
    {"IDS_SYNCEXCEPTION_BUFFEREDCARD", "d,ls"},
    {"IDS_SYNCEXCEPTION_CANTADDCARDRECORD", ""},
    {"IDS_SYNCEXCEPTION_CANTCLOSEWALLET", ""},
    {"IDS_SYNCEXCEPTION_CANTCOMMITCHANGES", ""},
    {"IDS_SYNCEXCEPTION_CANTCOMPACTWALLET", ""},
    {"IDS_SYNCEXCEPTION_CANTCONVERTINTTOSTRING", ""},
    {"IDS_SYNCEXCEPTION_CANTCONVERTREMOTEWALLET", "ls"},
    {"IDS_SYNCEXCEPTION_CANTCONVERTWALLET", ""},
    {"IDS_SYNCEXCEPTION_CANTCOPYFILE", "ls,ls"},
    {"IDS_SYNCEXCEPTION_CANTCREATETEMPDIR", "ls"},
    {"IDS_SYNCEXCEPTION_CANTDELETEFILE", "ls"},
    {"IDS_SYNCEXCEPTION_CANTENUMERATECARDS", ""},
    {"IDS_SYNCEXCEPTION_CANTENUMERATEDATARECORDS", ""},
    {"IDS_SYNCEXCEPTION_CANTGETCARDRECORD", "u,u"},
    {"IDS_SYNCEXCEPTION_CANTINITNEWWALLET", "ls"},
    {"IDS_SYNCEXCEPTION_REPLACEDWALLET", "ls,ls"},
    {"IDS_SYNCEXCEPTION_ONEWAYOTHERWALLET", "ls,ls"},
    {"IDS_SYNCEXCEPTION_CANTLISTPROTECTEDFIELDSINENCRYPTEDCARD", ""},
    {"IDS_SYNCEXCEPTION_CANTMERGECARDSANDSHORTCUTS", "ls,ls"},
    {"IDS_SYNCEXCEPTION_CANTOPENWALLET", "ls"},
    {"IDS_SYNCEXCEPTION_CANTREADAPPDATA", ""},
    {"IDS_SYNCEXCEPTION_CANTREADCATEGORYTABLE", ""},
    {"IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA", ""},
    {"IDS_SYNCEXCEPTION_CANTREENCRYPT", ""},
    {"IDS_SYNCEXCEPTION_CANTTRAVERSECATEGORYLIST", ""},
    {"IDS_SYNCEXCEPTION_CANTUPDATECARDRECORD", ""},
    {"IDS_SYNCEXCEPTION_CANTWRITEAPPDATA", ""},
    {"IDS_SYNCEXCEPTION_CANTWRITECATEGORYTABLE", ""},
    {"IDS_SYNCEXCEPTION_CANTWRITEKEYRINGDATA", ""},
    {"IDS_SYNCEXCEPTION_CARDWITHOUTIDFOUND", "ls,ls,ls"},
    {"IDS_SYNCEXCEPTION_CATEGORYHASZEROID", "ls"},
    {"IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONKEYS", ""},
    {"IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONKEYTYPES", ""},
    {"IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONTYPES", ""},
    {"IDS_SYNCEXCEPTION_DIFFERENTPASSWORDS", ""},
    {"IDS_SYNCEXCEPTION_EMBEDDEDFILEMANAGERERROR", "d,ls,ls"},
    {"IDS_SYNCEXCEPTION_ERRORREMOVINGUNUSEDFILESECTIONS", ""},
    {"IDS_SYNCEXCEPTION_FILEINUSE", "ls"},
    {"IDS_SYNCEXCEPTION_FILEISREADONLY", "ls"},
    {"IDS_SYNCEXCEPTION_FILESPECNOTVALID", "ls"},
    {"IDS_SYNCEXCEPTION_FROMCARDHASNOPROTECTEDHASH", ""},
    {"IDS_SYNCEXCEPTION_INVALIDWALLETFILE", "ls,ls"},
    {"IDS_SYNCEXCEPTION_LINKEDATTACHMENT", "ls"},
    {"IDS_SYNCEXCEPTION_NEW_WALLET", "u,u,u,ls"},
    {"IDS_SYNCEXCEPTION_OLD_WALLET", "u,u,u,ls"},
    {"IDS_SYNCEXCEPTION_OUTOFCARDSPACE", ""},
    {"IDS_SYNCEXCEPTION_PATHNOTVALID", "ls"},
    {"IDS_SYNCEXCEPTION_PROBLEMENUMERATINGFIELDS", "d"},
    {"IDS_SYNCEXCEPTION_UNABLETOADDENCRYPTEDFIELDS", "d"},
    {"IDS_SYNCEXCEPTION_UNABLETOADDPROTECTEDHASH", "d"},
    {"IDS_SYNCEXCEPTION_UNABLETOGETWINTEMPPATH", ""},
    {"IDS_SYNCEXCEPTION_UNABLETOSETCARDID", "d"},
    {"IDS_SYNCEXCEPTION_UNABLETOSETCATEGORYID", "d"},
    {"IDS_SYNCEXCEPTION_UNABLETOSETFIELD", "d,u,u"},
    {"IDS_SYNCEXCEPTION_UNABLETOUPDATEPROTECTEDHASH", "d"},
    {"IDS_SYNCEXCEPTION_UNABLETOWRITETOLOGFILE", "ls"},
    {"IDS_SYNCEXCEPTION_UNENCRYPTEDCARDFOUND", "ls,ls,ls"},
    {"IDS_SYNCEXCEPTION_UNKNOWNFIELDTYPE", "u,u"},
    {"IDS_SYNCEXCEPTION_UNRECOGNIZEDENCRYPTIONTYPE", ""},
    {"IDS_SYNCEXCEPTION_UPDATEORADDEMBEDDED", "d"},
    {"IDS_SYNCEXCEPTION_UPDATEORADDEMBEDDED_NOMORESPACE", ""},
    {"IDS_SYNCEXCEPTION_WALLETNOEXIST", "ls"},
    {"IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED", ""},
    {"IDS_SYNCLOG_FOUNDDIFFERENTKESTRINVERSIONONDEVICE", ""},
    {"IDS_SYNCLOG_NEITHERSIDECHANGEDBYSYNC", ""},
    {"IDS_SYNCLOG_UNEXPECTEDCPLUSPLUSEXCEPTION", ""},
    {"IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC", "ls"},
    {"IDS_SYNCLOG_WALLETCHANGEDBYSYNC", "ls"},
    {"IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES", "ls,ls"},
    {"IDS_SYNCLOG_UNABLETOBACKUPWALLET", "ls,ls,ls"},
    {"IDS_SYNCLOG_WALLETREENCRYPTEDBYSYNC", "ls"},
    {"IDS_SYNCLOG_WALLETPASSWORDUPDATED", "ls"},
    {"IDS_SYNCLOG_PASSWORDKEPT", "ls,ls,ls,ls"},
    {"IDS_SYNCLOG_PASSWORDKEPTUNTILQUIT", "ls,ls"},
    {"IDS_SYNCLOG_DIFFERENTVERSIONS", "ls,u,ls,u"},
    {"IDS_SYNCLOG_WALLETUPGRADED", "ls,u"},
    {"IDS_SYNCLOG_WALLETUPGRADEDCARDSSKIPPED", "ls,u"},
    {"IDS_SYNCLOG_CARDWASSKIPPED", "ls"},
    {"IDS_SYNCEXCEPTION_DAMAGEDWALLET", "ls,ls,ls"},
    {"IDS_SYNCEXCEPTION_MERGEWOULDDAMAGE", "ls,ls,ls"},
    {"IDS_SYNCEXCEPTION_DIFFERENTWALLET", "ls,ls"},
    {"IDS_SYNCEXCEPTION_LOCKEDFORCHECKS", "ls,ls"},
    {"IDS_SYNCEXCEPTION_CANTSAVEFILE", "ls,ls"},
    {"IDS_SYNCLOG_DIFFERENTWALLETMERGED", "ls,ls"},
    {"IDS_SYNCLOG_REPLACEDWALLETMERGED", "ls,ls"},
    {"IDS_SYNCLOG_LOGKEPTELSEWHERE", "ls,ls,ls"},
    {"IDS_SYNCLOG_RECORDNOTSAVED", "ls,ls,ls,ls"},
    {"IDS_SYNCLOG_COPYMISSEDOURCHANGES", "ls,ls"},
    {"IDS_SYNCLOG_COPYMISSEDWHATWEREAD", "ls,ls"},
    {"IDS_SYNCLOG_DESCENTNOTRECORDED", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE", "ls"},
    {"IDS_SYNCLOG_LOCALNOTDESCENDED", "ls,ls,ls"},
    {"IDS_SYNCLOG_COPYPASTITSRECORD", "ls,ls"},
    {"IDS_SYNCLOG_LOCALNOTMARKED", "ls,ls,ls"},
    {"IDS_SYNCLOG_LOCALPASTITSRECORD", "ls,ls,ls"},
    {"IDS_SYNCLOG_EARLIERBASENOTSAVED", "ls,ls,ls,ls"},
    {"IDS_SYNCLOG_RESULTWITHERRORS", ""},
    {"IDS_SYNCLOG_CARDDELETEDBYSYNC", "ls,ls,ls"},
    {"IDS_SYNCLOG_PICTUREREMOVEDBYSYNC", "ls,ls,ls,ls"},
    {"IDS_SYNCLOG_ATTACHMENTREMOVEDBYSYNC", "ls,ls,ls,ls"},
    {"IDS_SYNCLOG_COPYSUPERSEDED", "ls,ls,ls"},
    {"IDS_SYNCLOG_COPYTWINREMOVED", "ls,ls,ls"},
    {"IDS_SYNCLOG_COPYKEPTASCARD", "ls,ls"},
    {"IDS_SYNCLOG_SAMECARDREMOVED", "ls,ls"},
    {"IDS_SYNCLOG_CARDSOFONENAME", "ls,ls"},
    {"IDS_SYNCLOG_CARDKEPTWITHOUTBASE", "ls,ls"},
    {"IDS_SYNCLOG_CARDCHANGEDONBOTHSIDESKEPTAS", "ls,ls"},
    {"IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGE", "ls,ls"},
    {"IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGEAS", "ls,ls"},
    {"IDS_SYNCLOG_CARDKEPTWITHOUTBASEAS", "ls,ls"},
    {"IDS_SYNCLOG_COPYHOLDSREPLACED", "ls,ls,ls"},
    {"IDS_SYNCLOG_COPYOFDELETEDKEPT", "ls,ls,ls"},
    {"IDS_SYNCLOG_DELETEDCARDSETBACK", "ls,ls,ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKBASE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKBASEKEPTTWICE", "ls"},
    {"IDS_SYNCLOG_FIRSTSYNCSHAREDPAST", "ls"},
    {"IDS_SYNCLOG_COPYSHARESOTHERLOCATIONSWRITES", "ls"},
    {"IDS_SYNCLOG_MERGEDPASTNEWERSTATE", "ls"},
    {"IDS_SYNCLOG_EARLIERBASEPASTNEWERSTATE", "ls"},
    {"IDS_SYNCLOG_OTHERLINKBASEPASTNEWERSTATE", "ls"},
    {"IDS_SYNCLOG_MERGEDPASTUNKEPTSTATE", "ls"},
    {"IDS_SYNCLOG_MERGEDPASTCHANGEDSTATE", "ls"},
    {"IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE", "ls"},
    {"IDS_SYNCLOG_MERGEDPASTLINESCHANGEDWRITE", "ls"},
    {"IDS_SYNCLOG_NUMBEREDVERSIONREMOVED", "ls,ls"},
    {"IDS_SYNCLOG_BASEOLDERTHANSIDES", "ls,ls"},
    {"IDS_SYNCLOG_RECORDOLDERTHANLOCAL", "ls,ls,ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTCOPY", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTLOCAL", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITEKEPTTWICE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKCHANGEDWRITE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKCHANGEDWRITEKEPTTWICE", "ls"},
    {"IDS_SYNCLOG_COPIEDWALLETSYNCEDSINCE", "ls"},
    {"IDS_SYNCLOG_COPYOFTHISWALLETSYNCED", "ls"},
    {"IDS_SYNCLOG_BASEOLDERTHANSIDESORSTOP", "ls,ls"},
    {"IDS_SYNCLOG_WALLETCOPIEDELSEWHERESYNCEDSINCE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTLOCALUNRECORDED", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTTAKENLOCAL", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTTWINOFOWNWRITE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITEKEPTTWICE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDREAD", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDREADKEPTTWICE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTCOPYSTAKENWRITE", "ls"},
    {"IDS_SYNCLOG_MERGEDAGAINSTCOPYSTAKENWRITEKEPTTWICE", "ls"},
    {"IDS_SYNCLOG_WRITERSHARED", "ls"},
    {"IDS_SYNCLOG_FORMERWRITERADDED", "ls"},
    {"IDS_SYNCLOG_WRITERUNCHECKED", "ls"},
    {"IDS_SYNCLOG_WRITERUNCHECKEDADDED", "ls"},
    {"IDS_SYNCLOG_WRITERUNCHECKEDKEPT", "ls"},
    {"IDS_SYNCLOG_WRITERUNCHECKEDTAKEN", "ls"},
    {"IDS_SYNCLOG_WRITESPASTMARKS", "ls"},
    {"IDS_SYNCLOG_WRITESPASTMARKSADDED", "ls"},
    {"IDS_SYNCLOG_WRITESPASTMARKSKEPT", "ls"},
    {"IDS_SYNCFAULT_CATEGORYNOID", "ls"},
    {"IDS_SYNCFAULT_CATEGORYNAME", ""},
    {"IDS_SYNCFAULT_CATEGORYPARENT", "ls"},
    {"IDS_SYNCFAULT_CARDCATEGORY", "ls"},
    {"IDS_SYNCFAULT_SHORTCUTSOURCE", "ls"},
    {"IDS_SYNCFAULT_CARDFIELDS", "ls"},
    {"IDS_SYNCFAULT_CARDID", "ls"},
    {"IDS_SYNCFAULT_CARDNAME", ""},
    {"IDS_SYNCFAULT_CARDTYPE", "ls"},
    {"IDS_SYNCFAULT_PROTECTEDUNREADABLE", "ls"},
    {"IDS_SYNCFAULT_NOCHECKSUM", "ls"},
    {"IDS_SYNCFAULT_PROTECTEDPART", "ls"},
    {"IDS_SYNCFAULT_KEYRING", ""},
    {"IDS_SYNCFAULT_SHAREDCARDID", "ls,ls"},
    {"IDS_SYNCADVICE_DAMAGED", ""},
    {"IDS_SYNCADVICE_SHAREDCARDID", ""},
    {"IDS_SYNC_NAMEDCARD", "ls"},
    {"IDS_SYNC_UNNAMEDCARD", ""},
    {"IDS_SYNC_NAMEDCATEGORY", "ls"},
    {"IDS_SYNC_UNNAMEDCATEGORY", ""},
};

// What the callers of each numbered message pass; messages not listed take no arguments.
const std::map<uint32_t, std::string> kMessageArguments = {
    {4, "ls,ls,ls"},   {5, "ls,ls"},      {7, "ls"},         {9, "ls"},         {10, "ls"},         {12, "ls"},
    {13, "ls"},        {14, "ls"},        {26, "ls"},        {27, "u,u"},       {32, "ls"},         {33, "ls"},
    {36, "ls"},        {38, "ls"},        {39, "ls,ls"},     {40, "ls,ls,ls"},  {42, "ls"},         {43, "u,u,u,ls"},
    {47, "ls"},        {48, "ls"},        {49, "d"},         {50, "u"},         {53, "ls,u,u,u,u"}, {54, "ls,ls"},
    {57, "ls"},        {58, "u,u,u,u"},   {59, "u,u,u,u"},   {60, "u,u"},       {66, "ls,ls"},      {68, "ls,ls"},
    {69, "ls,ls"},     {70, "ls"},        {73, "ls"},        {76, "d"},         {77, "d"},          {79, "d"},
    {80, "hd"},        {81, "d,hd,hd"},   {82, "d"},         {83, "d"},         {85, "ls,ls"},      {87, "ls,ls,d"},
    {90, "ls"},        {92, "ld"},        {94, "ls"},        {97, "ls"},        {98, "ls"},         {99, "ls,ls"},
    {100, "ls"},       {101, "ls"},       {102, "ls,ls"},    {105, "ls,ls,ls"}, {107, "ls"},        {108, "ls,ls,ls"},
    {110, "ls,ls,ls"}, {111, "ls,ls"},    {112, "ls"},       {113, "ls"},       {114, "ls,ls"},     {115, "ls,ls"},
    {119, "ls"},       {123, "ls"},       {126, "ls"},       {128, "ls,ls"},    {130, "ls,ls"},     {131, "ls"},
    {151, "u,u"},      {152, "ls"},       {153, "ls"},       {155, "d"},        {159, "ls,ls"},     {160, "ls,ls"},
    {161, "ls"},       {162, "ls"},       {163, "u,u,u,ls"}, {164, "ls,ls"},    {165, "d"},         {166, "ls"},
    {168, "ls"},       {170, "ls"},       {171, "d"},        {181, "ls"},       {184, "d,ls,ls"},   {185, "d"},
    {186, "d,ls"},     {194, "hu,u,u"},   {197, "hu,u"},     {199, "ls,ls"},    {202, "d"},         {203, "ls,ls"},
    {204, "ls,ls"},    {205, "ls"},       {211, "ls"},       {212, "ls,ls"},    {213, "ls,ls"},     {221, "ls"},
    {222, "ls"},       {223, "ls"},       {224, "ls,ls"},    {226, "ls"},       {227, "ls"},        {228, "ls,d"},
    {229, "ls"},       {236, "ls,ls,ls"}, {237, "ls,ls,ls"},
};

} // namespace

// Compares table and rows in both directions. A new text needs a row, and the row of a removed
// text has to go, before this passes.
TEST(MessageSignatures, EveryKeyOfTheSyncTableFitsItsCallers)
{
    const platformlibposix::StringTable& table = platformlibposix::StringTable::named(QStringLiteral("Sync"));
    // With an empty table the first loop would check nothing, so the test stops here with a clear
    // cause.
    ASSERT_GT(table.size(), 0);
    for (const QString& key : table.keys()) {
        const auto row = kKeyArguments.find(key.toStdString());
        // Fatal, because row is dereferenced next. Unlike a mismatch found in expectFits, the
        // first key without a row ends the whole test, and the keys after it stay unchecked until
        // the row is added.
        ASSERT_NE(row, kKeyArguments.end()) << key.toStdString() << " has no row of caller arguments";
        expectFits(table.text(key).toStdWString(), row->second, key.toStdString());
    }
    // Asks isNull() and not isEmpty(), as Qt tells the two apart: a key whose text is merely empty
    // still counts as present.
    for (const auto& [key, arguments] : kKeyArguments)
        EXPECT_FALSE(table.text(QString::fromStdString(key)).isNull()) << key << " is missing from the table";
}

TEST(MessageSignatures, EveryNumberedMessageFitsItsCallers)
{
    for (uint32_t id = Sync::kFirstSyncMessageId; id <= Sync::kLastSyncMessageId; ++id) {
        const auto row = kMessageArguments.find(id);
        // A missing row means no arguments and is not an error, as it is for the keys above. A
        // conversion added to an unlisted message still fails, since expectFits then finds one
        // conversion against no passed kinds.
        const std::string passed = row == kMessageArguments.end() ? "" : row->second;
        const std::wstring text = Sync::getSyncMessageText(id);
        // Together with the count below this makes the match exact: expectFits rejects a
        // conversion too many or of the wrong kind, and the count rejects an argument that the
        // text does not show. The keyed texts get the first check only.
        expectFits(text, passed, "message " + std::to_string(id));
        // No caller passes more than the text shows: a surplus would be a lost name or number.
        EXPECT_EQ(formatArguments(text).size(), passed.empty() ? 0u : split(passed).size()) << id;
    }
}

TEST(MessageSignatures, TheCheckerReadsConversionsAsTheFormatterDoes)
{
    // Six conversions give five kinds, as "%%" is left out. The format takes the scanner through a
    // zero flag with width and precision, the length letters h and l, and a minus flag with a
    // width.
    EXPECT_EQ(formatArguments(L"%08.8x %% %ls %hd %ld %-3u"), (std::vector<std::string>{"x", "ls", "hd", "ld", "u"}));
    EXPECT_TRUE(reads("x", "u"));
    EXPECT_FALSE(reads("ls", "d"));
    EXPECT_FALSE(reads("d", "ls"));
    // A long read where an int was passed could take bytes that the caller never supplied.
    EXPECT_FALSE(reads("ld", "d"));
    EXPECT_FALSE(reads("hd", "d"));
    EXPECT_TRUE(reads("x", "hu"));
}
