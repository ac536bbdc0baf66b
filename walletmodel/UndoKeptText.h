#pragma once
#include "base/QtStrings.h"

#include <QString>

#include <memory>

// An old value an undo step keeps (a field's text, the notes): shared by the step's copies and
// wiped when the last of them goes, unless the card shows it again by then.
class UndoKeptText {
public:
    explicit UndoKeptText(QString text) : m_kept(std::make_shared<Kept>(std::move(text))) {}
    const QString& text() const { return m_kept->text; }

private:
    struct Kept {
        explicit Kept(QString value) : text(std::move(value)) {}
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        ~Kept() { wipeString(text); }
        QString text;
    };
    std::shared_ptr<Kept> m_kept;
};
