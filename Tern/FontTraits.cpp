#include "Tern/FontTraits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace tern {

uint32_t fontTraits(const QFont& font)
{
    const QFontInfo info(font);
    uint32_t traits = 0;
    if (info.italic())
        traits |= italicTrait;
    if (info.bold())
        traits |= boldTrait;
    if (info.fixedPitch())
        traits |= monospaceTrait;
    return traits;
}

QFont fontWithTrait(const QFont& font, FontTrait trait)
{
    QFont made = font;
    switch (trait) {
    case italicTrait: made.setItalic(true); break;
    case boldTrait: made.setBold(true); break;
    case monospaceTrait: {
        made.setFamilies(QStringList{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        made.setFixedPitch(true);
        break;
    }
    }
    return made;
}

} // namespace tern
