#pragma once
#include <QValidator>

#include <climits>

// Limits what a line edit takes: a length in UTF-16 units, digits only, or capitals only (typed
// letters are shown upper-cased). A refused edit leaves the field as it was.
class VelmoTextFieldFormatter : public QValidator {
public:
    explicit VelmoTextFieldFormatter(QObject* parent = nullptr) : QValidator(parent) {}

    int maximumLength() const { return m_maximumLength; }
    void setMaximumLength(int length) { m_maximumLength = length; }
    bool displayAsUppercase() const { return m_displayAsUppercase; }
    void setDisplayAsUppercase(bool upper) { m_displayAsUppercase = upper; }
    bool numbersOnly() const { return m_numbersOnly; }
    void setNumbersOnly(bool numbers) { m_numbersOnly = numbers; }

    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

private:
    int m_maximumLength = INT_MAX;
    bool m_displayAsUppercase = false;
    bool m_numbersOnly = false;
};
