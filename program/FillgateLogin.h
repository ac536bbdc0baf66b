#pragma once
#include "appkit/services/FillgateService.h"
#include "fillgate/FillgateServer.h"

// Log-in filling through the process's one Fillgate server. Addresses open through the
// application's URL opener, as every other link of the program does.
class FillgateLogin : public FillgateService {
public:
    explicit FillgateLogin(FillgateServer::Options options = {});
    bool openUrl(const QString& url, const QString& userName, const QString& password) override;
};
