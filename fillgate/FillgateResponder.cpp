#include "fillgate/FillgateResponder.h"

#include "fillgate/FillgateLoginInfos.h"

#include <QFile>

#include <cstdlib>

namespace {

const char notFoundText[] = "login info not found or already used";

// Served types by extension; "favicon.ico" is the PNG resource of that name.
const char* contentTypeOf(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower == u"html")
        return "text/html";
    if (lower == u"css")
        return "text/css";
    if (lower == u"png")
        return "image/png";
    if (lower == u"svg")
        return "image/svg+xml";
    return nullptr;
}

// A name that could reach outside the resource folder is never looked up.
bool isPlainFileName(const QString& name)
{
    return !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\');
}

std::optional<std::string> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes.toStdString();
}

} // namespace

FillgateResponder::FillgateResponder(FillgateLoginInfos& loginInfos, QString resourceRoot)
    : m_loginInfos(loginInfos), m_resourceRoot(std::move(resourceRoot))
{
    if (regcomp(&m_regexGetRequestFile, "GET /([^? ]*)", REG_EXTENDED) != 0)
        return;
    ++m_compiled;
    if (regcomp(&m_regexGetFillgateInfo, "GET /getFillgateInfo/([0-9a-fA-F]+)", REG_EXTENDED) != 0)
        return;
    ++m_compiled;
}

FillgateResponder::~FillgateResponder()
{
    if (m_compiled > 1)
        regfree(&m_regexGetFillgateInfo);
    if (m_compiled > 0)
        regfree(&m_regexGetRequestFile);
}

FillgateAnswer FillgateResponder::answer(std::string_view requestLine) const
{
    const std::string text(requestLine.substr(0, requestLine.find('\0')));
    // Patterns match bytes as text of the locale: a line that is not UTF-8 is never matched.
    if (!isValid() || replaceInvalidUtf8(text) != text)
        return unexpectedRequestPage(text);
    if (const auto digits = matchGroup(m_regexGetFillgateInfo, text))
        return recordAnswer(*digits);
    return resourceAnswer(text);
}

FillgateAnswer FillgateResponder::recordAnswer(const std::string& digits) const
{
    // More than 16 digits read as the largest identifier, which is never handed out.
    const uint64_t id = std::strtoull(digits.c_str(), nullptr, 16);
    FillgateAnswer answer;
    // A record answer must never be kept by the browser, and neither may its absence.
    answer.cacheControl = "no-store";
    const std::unique_ptr<LoginInfo> record = m_loginInfos.take(id);
    if (!record) {
        answer.body = notFoundText;
        return answer;
    }
    // Built at its final size, so no reallocation leaves a copy of the password behind.
    answer.body.reserve(record->url().size() + record->userName().size() + record->password().size() + 2);
    answer.body.append(record->url()).append(1, '\0');
    answer.body.append(record->userName()).append(1, '\0');
    answer.body.append(record->password());
    return answer;
}

FillgateAnswer FillgateResponder::resourceAnswer(const std::string& requestText) const
{
    const auto group = matchGroup(m_regexGetRequestFile, requestText);
    if (!group)
        return unexpectedRequestPage(requestText);
    const QString name = QString::fromStdString(*group);
    const QStringList parts = name.split(u'.');
    if (parts.size() != 2 || !isPlainFileName(name))
        return unexpectedRequestPage(requestText);

    const bool favicon = name.compare(u"favicon.ico", Qt::CaseInsensitive) == 0;
    const QString fileName = favicon ? QStringLiteral("favicon.ico.png") : name;
    const char* type = contentTypeOf(favicon ? QStringLiteral("png") : parts[1]);
    const auto bytes = readFile(m_resourceRoot + u'/' + fileName);
    if (!type || !bytes)
        return unexpectedRequestPage(requestText);

    FillgateAnswer answer;
    answer.contentType = type;
    answer.body = *bytes;
    return answer;
}

std::optional<std::string> FillgateResponder::matchGroup(const regex_t& pattern, const std::string& text) const
{
    regmatch_t matches[2];
    if (regexec(&pattern, text.c_str(), 2, matches, 0) != 0 || matches[1].rm_so < 0)
        return std::nullopt;
    return text.substr(size_t(matches[1].rm_so), size_t(matches[1].rm_eo - matches[1].rm_so));
}
