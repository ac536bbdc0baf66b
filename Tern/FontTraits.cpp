#include "Tern/FontTraits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace tern {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

bool isFixedPitchFace(FcPattern* face)
{
    int spacing = FC_PROPORTIONAL;
    FcBool color = FcFalse;
    FcPatternGetBool(face, FC_COLOR, 0, &color);
    return FcPatternGetInteger(face, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO && !color;
}

// The first face of fontconfig's "monospace" order that is fixed-pitch for Qt too. The generic family
// alone may resolve to a face that fontconfig does not call mono (Noto Sans Mono has wide glyphs), and
// that face reads back as proportional. Empty when the machine has no fixed-pitch face.
QString lookUpFixedPitchFamily()
{
    if (!FcInit())
        return {};
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcNameParse(reinterpret_cast<const FcChar8*>("monospace")));
    if (!pattern)
        return {};
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> faces(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!faces)
        return {};
    for (int i = 0; i < faces->nfont; ++i) {
        FcChar8* name = nullptr;
        if (!isFixedPitchFace(faces->fonts[i]) ||
            FcPatternGetString(faces->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
            continue;
        const QString family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        if (QFontDatabase::isFixedPitch(family))
            return family;
    }
    return {};
}

const QString& fixedPitchFamily()
{
    static const QString family = lookUpFixedPitchFamily();
    return family;
}

} // namespace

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
        // No fixed-pitch face: the font stays as it was.
        if (fixedPitchFamily().isEmpty())
            break;
        made.setFamilies(QStringList{fixedPitchFamily()});
        made.setFixedPitch(true);
        break;
    }
    }
    return made;
}

} // namespace tern
