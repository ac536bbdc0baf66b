#pragma once
#include <QImage>
#include <QString>

// The card-brand picture for a brand field's text ("Visa", "MasterCard" …, whole text, any case):
// our own plain word badge, the brand's name in a rounded box; null for any other text.
QImage brandLogoForText(const QString& brand);
// The badge behind one of the names "VisaLogo", "MasterCardLogo", "AmericanExpressLogo",
// "DiscoverLogo", "DinersClubLogo", "MaestroLogo", "CreditCardLogo"; null for others.
QImage brandLogoNamed(const QString& name);
