#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

// Finds English a person would read written straight into the code instead of coming from the translation
// tables: capitalised phrases in string literals. Lines that only log, name objects, or pair a text with its
// table key (fallbacks and server-word maps) are not what a user reads in place, so they are passed over.

namespace {

struct Literal {
    QString where;
    QString text;
};

/// Files whose capitalised literals are data rather than the program's own sentences.
struct Allowed {
    QString file;
    const char *reason;
};

const Allowed kAllowedFiles[] = {
    {u"src/guides/guidecatalogue.cpp"_s, "the guide articles' bodies are the product's own English content"},
    {u"src/ui/pickers/typecatalogue.cpp"_s, "type names as the server stores them; shown through the type-name tables"},
    {u"src/locale/countrycatalogue.cpp"_s, "country names are the server's words of the country field"},
    {u"src/maps/outbreaks.cpp"_s, "the demo outbreak records stand in for what a disease service sends"},
    {u"src/app/screentracker.cpp"_s, "screen names reported to usage analytics, never shown"},
};

bool allowedFile(const QString &file)
{
    for (const Allowed &entry : kAllowedFiles)
        if (entry.file == file)
            return true;
    return false;
}

/// A capitalised word, alone or leading a phrase; CamelCase identifiers ("AccountName") are object names.
bool isPhrase(const QString &text)
{
    static const QRegularExpression phrase(
        uR"re(^[\s\W\d]*[A-Z][a-z]+(?:[ \-'/,&]+[A-Za-z][a-z']*)*[\s.!?:…%\)\(\d\-]*$|^\W*[A-Z][a-z]+(?: +\S+)+)re"_s);
    static const QRegularExpression identifier(uR"re(^[A-Z][a-z]*[A-Z]\w*$)re"_s);
    return phrase.match(text).hasMatch() && !identifier.match(text).hasMatch();
}

QList<Literal> userFacingLiterals()
{
    static const QRegularExpression literal(uR"re((?:u8?|L)?"((?:[^"\\\n]|\\.)*)")re"_s);
    static const QRegularExpression key(uR"re("[A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+")re"_s);
    static const QRegularExpression notShown(
        uR"re(qC?(?:Debug|Info|Warning|Critical)|setObjectName|objectName|Q_LOGGING|setProperty|property\(|#include)re"_s);
    const QString root = qEnvironmentVariable("TOLVANE_SOURCE_DIR");
    QList<Literal> found;
    QDirIterator it(root + u"/src"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = path.mid(root.size() + 1);
        if (allowedFile(file))
            continue;
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString &line = lines[n];
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(u"//"_s) || trimmed.startsWith(u'*') || trimmed.startsWith(u"/*"_s))
                continue;
            if (notShown.match(line).hasMatch() || key.match(line).hasMatch())
                continue;
            for (const QRegularExpressionMatch &m : literal.globalMatch(line)) {
                const QString text = m.captured(1);
                if (isPhrase(text))
                    found.append({file + u':' + QString::number(n + 1), text});
            }
        }
    }
    return found;
}

} // namespace

// The count of English literals still written into the code when it was last measured. The test fails when
// the count grows above it, so no new English text lands while the rest is being moved to the tables; whoever
// moves literals lowers this number to the new count (the failure message says which), and once only the
// allow-list is left it becomes an exact zero. (1489: the channel registry's "closed during the call" joined the
// diagnostics that a channel failure carries for the program, which no screen shows.)
constexpr qsizetype RecordedLiteralCount = 1489;

TEST(UserFacingLiterals, NoMoreCapitalisedEnglishOutsideTheTablesThanRecorded)
{
    ASSERT_FALSE(qEnvironmentVariable("TOLVANE_SOURCE_DIR").isEmpty());
    const QList<Literal> found = userFacingLiterals();
    // TOLVANE_LIST_LITERALS=1 prints where they are.
    if (qEnvironmentVariableIsSet("TOLVANE_LIST_LITERALS"))
        for (const Literal &literal : found)
            std::cout << literal.where.toStdString() << ": " << literal.text.toStdString() << '\n';
    std::cout << "capitalised English literals outside the tables: " << found.size() << '\n';
    RecordProperty("count", int(found.size()));
    EXPECT_LE(found.size(), RecordedLiteralCount)
        << "English text a person reads was written into the code: take it from the translation tables "
           "(TOLVANE_LIST_LITERALS=1 lists where)";
    if (found.size() < RecordedLiteralCount)
        std::cout << "fewer than recorded: lower RecordedLiteralCount to " << found.size() << '\n';
}

TEST(UserFacingLiterals, ThePatternFindsWrittenInPhrasesAndPassesKeysUnitsAndNames)
{
    // The measure is only worth something if it sees a plain sentence and skips what is not shown.
    for (const QString &text : {u"Reset Password"_s, u"Error deleting activity: "_s, u"Dosage"_s, u"Available: "_s})
        EXPECT_TRUE(isPhrase(text)) << text.toStdString();
    for (const QString &text : {u"common.cancel"_s, u"kg"_s, u"USD"_s, u"%1 / %2"_s, u"AccountName"_s})
        EXPECT_FALSE(isPhrase(text)) << text.toStdString();
}
