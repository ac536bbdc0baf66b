#include "TestStylers.h"

#include "Tern/FontTraits.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

using namespace tern;
using namespace terntest;

namespace {

// A desktop whose "monospace" resolves to a face that is not fixed-pitch, as Noto Sans Mono does:
// here the generic family prefers DejaVu Sans, whatever else the machine has.
QString writeProportionalMonospaceConfig(const QTemporaryDir& dir)
{
    FcChar8* system = FcConfigFilename(nullptr);
    const QString systemConfig = QString::fromUtf8(reinterpret_cast<const char*>(system));
    FcStrFree(system);
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <alias binding=\"strong\"><family>monospace</family>"
                              "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
                              "  <include ignore_missing=\"yes\">%1</include>\n"
                              "</fontconfig>\n")
                   .arg(systemConfig)
                   .toUtf8());
    return path;
}

// Whether fontconfig, reading only the given file, matches "monospace" with a mono face.
bool monospaceMatchIsMono(const QString& configPath)
{
    FcConfig* config = FcConfigCreate();
    const QByteArray path = configPath.toUtf8();
    bool mono = false;
    if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.constData()), FcTrue) &&
        FcConfigBuildFonts(config)) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            int spacing = FC_PROPORTIONAL;
            mono = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return mono;
}

} // namespace

TEST(FontTraits, MonospaceKeepsTheSizeBoldAndItalicAndIsFixedPitch)
{
    const QFont made = fontWithTrait(pixelFont(QStringLiteral("DejaVu Sans"), 24, true, true), monospaceTrait);
    EXPECT_EQ(fontTraits(made), unsigned(monospaceTrait | boldTrait | italicTrait));
    EXPECT_EQ(made.pixelSize(), 24);
}

// Fontconfig is read once a process, so the styler's tests run again in a process of their own
// over the hostile configuration.
TEST(FontTraits, TheStylerFindsAFixedPitchFaceWhereMonospaceResolvesToAProportionalOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = writeProportionalMonospaceConfig(dir);
    ASSERT_FALSE(config.isEmpty());
    ASSERT_FALSE(monospaceMatchIsMono(config)) << "the configuration must give a proportional monospace";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    // The child runs both cases whatever slice of the list this process was given to run.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    environment.remove(QStringLiteral("GTEST_SHARD_STATUS_FILE"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FontTraits.MonospaceKeepsTheSizeBoldAndItalicAndIsFixedPitch:"
                                "TernStyler.AHeadingKeepsMonospaceAndItalicRunsAtItsSize")});
    ASSERT_TRUE(child.waitForFinished(-1));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests."))) << output.toStdString();
}
