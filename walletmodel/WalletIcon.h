#pragma once
#include <QString>

#include <cstdint>

// A card's or category's icon: a built-in icon by number, or a custom icon or emoji by name;
// defaultNumber is the icon shown when neither is set. -1 means none, a null name no name.
class WalletIcon {
public:
    WalletIcon() = default;
    explicit WalletIcon(int32_t iconNumber) : m_iconNumber(iconNumber) {}
    WalletIcon(int32_t iconNumber, QString iconName, int32_t defaultNumber)
        : m_iconNumber(iconNumber), m_defaultNumber(defaultNumber), m_iconName(std::move(iconName))
    {}
    WalletIcon(QString iconName, int32_t defaultNumber)
        : m_defaultNumber(defaultNumber), m_iconName(std::move(iconName))
    {}

    // The icon of a category that has none of its own.
    static WalletIcon defaultCategoryIcon();

    int32_t iconNumber() const { return m_iconNumber; }
    void setIconNumber(int32_t number) { m_iconNumber = number; }
    const QString& iconName() const { return m_iconName; }
    void setIconName(const QString& name) { m_iconName = name; }
    int32_t defaultNumber() const { return m_defaultNumber; }
    void setDefaultNumber(int32_t number) { m_defaultNumber = number; }

    // Not symmetric: an icon without a number equals one of the same name (a missing name matches
    // nothing); an icon with a number equals one of the same number, whatever the names.
    bool isEqual(const WalletIcon& other) const;

private:
    int32_t m_iconNumber = -1;
    int32_t m_defaultNumber = -1;
    QString m_iconName;
};
