// The style sheets in the code use only what Qt's style sheet parser knows: a value it cannot read (a colour
// function of the web, such as "tint()" or "color-mix()") is dropped without a word, and the widget falls back
// to its plain look (the set-up journey's progress bar showed solid white).
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StyleSheets, EveryFunctionInAStyleSheetIsOneQtReads)
{
    // The functions of Qt's style sheet syntax for colours, gradients, pictures and palette roles.
    const QSet<QString> known{u"rgb"_s,          u"rgba"_s,          u"hsv"_s,
                              u"hsva"_s,         u"hsl"_s,           u"hsla"_s,
                              u"qlineargradient"_s, u"qradialgradient"_s, u"qconicalgradient"_s,
                              u"url"_s,          u"palette"_s};
    static const QRegularExpression literal(uR"re("((?:[^"\\\n]|\\.)*)")re"_s);
    // A declaration "property: value" whose value calls a function, in a literal that reads as a style sheet.
    static const QRegularExpression declaration(uR"re((?:^|[{;\s])[a-z-]+\s*:\s*([^;{}]*))re"_s);
    static const QRegularExpression function(uR"re((?<![\w-])([a-z][a-z-]*)\()re"_s);
    int sheets = 0;
    QStringList unknown;
    QDirIterator files(QStringLiteral(TOLVANE_SOURCE_DIR "/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype number = 0; number < lines.size(); ++number) {
            for (auto text = literal.globalMatch(lines[number]); text.hasNext();) {
                const QString css = text.next().captured(1);
                const bool isSheet = css.contains(u'{') || css.contains(QRegularExpression(
                                         u"(^|[;\\s])(background|color|border[a-z-]*|font|padding|margin)\\s*:"_s));
                if (!isSheet)
                    continue;
                ++sheets;
                for (auto value = declaration.globalMatch(css); value.hasNext();) {
                    const QString declared = value.next().captured(1);
                    for (auto call = function.globalMatch(declared); call.hasNext();) {
                        const QString name = call.next().captured(1);
                        if (!known.contains(name))
                            unknown.append(u"%1:%2: %3()"_s.arg(path.section(u'/', -3), QString::number(number + 1), name));
                    }
                }
            }
        }
    }
    EXPECT_GT(sheets, 50) << "the scan finds the code's style sheets";
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u'\n').toStdString();
}

} // namespace
