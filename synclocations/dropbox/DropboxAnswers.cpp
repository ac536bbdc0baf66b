/*
 * Turns Dropbox's JSON answers into plain structs. Each reader passes the bytes through
 * parseRecord, which gives null for anything but a JSON object, and then checks the type of each
 * member before using it. A missing required member refuses the whole answer, while a missing
 * optional one becomes an empty string or a default. The error reader differs: it returns a struct
 * in every case, filled as far as the body could be read.
 */
#include "synclocations/dropbox/DropboxAnswers.h"

#include "base/QtStrings.h"
#include "base/UnicodeConversions.h"
#include "rest/JSONParser.h"

#include <algorithm>

using cpplib::TCRefPtr;
using cpprestlib::JSONParser;
using cpprestlib::Value;
using cpprestlib::ValueType;

namespace {

TCRefPtr<Value> parseRecord(const QByteArray& json)
{
    // Empty text is turned away before the parser sees it. Text the parser rejects throws, and the
    // empty handler below lets that end in the same null result.
    const std::wstring text = utf8ToWString(json.constData(), int(json.size()));
    if (text.empty())
        return {};
    try {
        TCRefPtr<JSONParser> parser(new JSONParser);
        TCRefPtr<Value> value = parser->parse(text.c_str());
        if (value && value->getType() == ValueType::Record)
            return value;
    } catch (const JSONParser::JSONParserException&) {
    }
    return {};
}

std::optional<QString> stringMember(const Value& record, const wchar_t* name)
{
    // This relies on getMember giving a value object even for a missing member; its type is then
    // not String and the result is nullopt.
    const TCRefPtr<Value> member = record.getMember(name);
    if (member->getType() != ValueType::String)
        return std::nullopt;
    return wideToQString(member->getString().c_str());
}

std::optional<DropboxMetadata> metadataOf(const Value& record)
{
    if (record.getType() != ValueType::Record)
        return std::nullopt;
    const std::optional<QString> tag = stringMember(record, L".tag");
    const std::optional<QString> name = stringMember(record, L"name");
    if (!tag || !name)
        return std::nullopt;
    // A missing "rev" does not refuse the entry, since only files carry one.
    return DropboxMetadata{*tag, *name, stringMember(record, L"rev").value_or(QString())};
}

} // namespace

std::optional<DropboxMetadata> readDropboxMetadata(const QByteArray& json)
{
    const TCRefPtr<Value> record = parseRecord(json);
    return record ? metadataOf(*record) : std::nullopt;
}

std::optional<DropboxListPage> readDropboxListPage(const QByteArray& json)
{
    const TCRefPtr<Value> record = parseRecord(json);
    if (!record)
        return std::nullopt;
    const TCRefPtr<Value> entries = record->getMember(L"entries");
    if (entries->getType() != ValueType::Array)
        return std::nullopt;
    DropboxListPage page;
    for (size_t i = 0; i < entries->getCount(); ++i) {
        // One unreadable entry refuses the whole page, so the caller cannot mistake a partial
        // listing for a complete one.
        const std::optional<DropboxMetadata> entry = metadataOf(*entries->getAt(int(i)));
        if (!entry)
            return std::nullopt;
        page.entries.append(*entry);
    }
    const TCRefPtr<Value> hasMore = record->getMember(L"has_more");
    // A "has_more" that is missing or not a Boolean counts as false, and the listing ends with
    // this page.
    page.hasMore = hasMore->getType() == ValueType::Boolean && hasMore->getBoolean();
    page.cursor = stringMember(*record, L"cursor").value_or(QString());
    // A page that promises more without a cursor would leave the listing incomplete.
    if (page.hasMore && page.cursor.isEmpty())
        return std::nullopt;
    return page;
}

std::optional<DropboxAccount> readDropboxAccount(const QByteArray& json)
{
    const TCRefPtr<Value> record = parseRecord(json);
    if (!record)
        return std::nullopt;
    const std::optional<QString> accountId = stringMember(*record, L"account_id");
    // An empty id is refused like a missing one; the name and e-mail below may be absent.
    if (!accountId || accountId->isEmpty())
        return std::nullopt;
    DropboxAccount account;
    account.accountId = *accountId;
    const TCRefPtr<Value> name = record->getMember(L"name");
    if (name->getType() == ValueType::Record)
        account.displayName = stringMember(*name, L"display_name").value_or(QString());
    account.email = stringMember(*record, L"email").value_or(QString());
    return account;
}

DropboxTokenAnswer::~DropboxTokenAnswer()
{
    wipeString(accessToken);
    wipeString(refreshToken);
}

std::optional<DropboxTokenAnswer> readDropboxTokenAnswer(const QByteArray& json)
{
    const TCRefPtr<Value> record = parseRecord(json);
    if (!record)
        return std::nullopt;
    DropboxTokenAnswer answer;
    answer.error = stringMember(*record, L"error").value_or(QString());
    answer.errorDescription = stringMember(*record, L"error_description").value_or(QString());
    // An error takes precedence: when it is present, the tokens are not read even if the answer
    // holds them.
    if (!answer.error.isEmpty())
        return answer;
    answer.accessToken = stringMember(*record, L"access_token").value_or(QString());
    if (answer.accessToken.isEmpty())
        return std::nullopt;
    // Only the access token is required. A missing refresh token or account id stays an empty
    // string, which the caller has to check for.
    answer.refreshToken = stringMember(*record, L"refresh_token").value_or(QString());
    answer.accountId = stringMember(*record, L"account_id").value_or(QString());
    const TCRefPtr<Value> expiresIn = record->getMember(L"expires_in");
    // Bounded, so that the expiry worked out from it cannot run over; a longer lifetime only
    // means an early refresh.
    constexpr int64_t maxLifetime = 365LL * 24 * 3600;
    // The result lies between 0 and 31,536,000 seconds: -5 becomes 0, and a missing or non-numeric
    // lifetime keeps the default of 0.
    if (expiresIn->getType() == ValueType::Number)
        answer.expiresIn = std::clamp<int64_t>(expiresIn->getNumber(), 0, maxLifetime);
    return answer;
}

DropboxErrorAnswer readDropboxError(const QByteArray& json)
{
    DropboxErrorAnswer answer;
    const TCRefPtr<Value> record = parseRecord(json);
    if (!record)
        return answer;
    answer.summary = stringMember(*record, L"error_summary").value_or(QString());
    TCRefPtr<Value> level = record->getMember(L"error");
    // Union nesting is shallow in every answer we read; the bound keeps hostile input cheap.
    constexpr int maxDepth = 8;
    // Each pass adds one tag and steps one level inwards, so at most 8 tags are collected. The
    // loop also ends at the first level that is not a record.
    for (int depth = 0; depth < maxDepth && level->getType() == ValueType::Record; ++depth) {
        const std::optional<QString> tag = stringMember(*level, L".tag");
        // A record without a tag ends the chain, and the tags found so far are kept.
        if (!tag)
            break;
        answer.tags.append(*tag);
        // An example: the outer record is tagged "path" but has no record of that name, so its
        // "reason" is taken. That one is tagged "conflict" and its member "conflict" is a record
        // tagged "file", which has neither kind of inner record, so the chain ends as path,
        // conflict, file.
        TCRefPtr<Value> inner = level->getMember(wideCString(*tag).c_str());
        if (inner->getType() != ValueType::Record)
            inner = level->getMember(L"reason");
        level = inner;
    }
    return answer;
}
