/*
 * Hands the options and a URL-opening callback to the shared Fillgate and forwards log-ins to it;
 * the callback looks up the opener when it is called.
 */
#include "program/FillgateLogin.h"

#include "appkit/AppSeams.h"
#include "appkit/UrlOpener.h"
#include "fillgate/Fillgate.h"

#include <QUrl>

FillgateLogin::FillgateLogin(FillgateServer::Options options)
{
    Fillgate::configure(std::move(options),
                        [](const QString& address) { return AppSeams::urlOpener().openUrl(QUrl(address)); });
}

bool FillgateLogin::openUrl(const QString& url, const QString& userName, const QString& password)
{
    return Fillgate::openUrl(url, userName, password);
}
