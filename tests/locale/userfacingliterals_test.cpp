#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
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
    {u"src/locale/languagenames.cpp"_s, "each offered language is named in itself, whatever language is chosen"},
    {u"src/net/jwt.cpp"_s, "a token's decode errors, for the log; whoever reads a token words its own failure"},
    {u"src/qr/qrpayload.cpp"_s, "the code parser's diagnostics and the JSON type names in them; a scan is worded by its status"},
    {u"src/account/rolecatalogue.cpp"_s, "the server's role keys beside their table slugs; titles come from the tables"},
    {u"src/ui/screenstarts.h"_s, "the screens' starting filters, sorts and record codes; the screens word them"},
    {u"src/staff/screens/employmentchoices.cpp"_s,
     "the role and task codes an offer or application carries, as the server stores them; worded by the tables"},
    {u"src/dashboard/data/storedtypenames.h"_s, "type names as the farm stores them, matched against by the jobs"},
};

/// Folders that speak only to the program: the storage and wire layers' errors name tables, columns and byte
/// offsets for the log; a screen that reports such a failure puts its own translated words before them.
const QString kProgramOnlyFolders[] = {u"src/database/"_s, u"src/wire/"_s};

/// Texts that stay as they are in every language: font families, HTTP header names, the product's and the
/// assistant's names, the JSON spellings of infinite numbers and the names of currencies.
const QSet<QString> kKeptTexts = {
    u"Roboto"_s, u"Noto Sans"_s, u"Noto Sans Arabic"_s, u"Noto Sans Devanagari"_s, u"Noto Sans Thai"_s,
    u"Noto Sans CJK JP"_s, u"Noto Sans CJK KR"_s, u"Noto Sans CJK SC"_s, u"Noto Color Emoji"_s,
    u"Material Icons"_s, u"Helvetica"_s, u"Content-Type"_s, u"Authorization"_s, u"User-Agent"_s, u"Bearer "_s,
    u"Tolvane"_s, u"Brask"_s, u"Infinity"_s, u"-Infinity"_s, u"Bitcoin"_s, u"Ethereum"_s,
};

/// Single words that the code compares against but that a person also reads where they are shown, so they
/// never count as codes by being compared somewhere.
const QSet<QString> kReadWords = {u"Unknown"_s, u"Today"_s};

bool allowedFile(const QString &file)
{
    for (const Allowed &entry : kAllowedFiles)
        if (entry.file == file)
            return true;
    for (const QString &folder : kProgramOnlyFolders)
        if (file.startsWith(folder))
            return true;
    return false;
}

/// A capitalised word, alone or leading a phrase; CamelCase identifiers ("AccountName"), also those a placeholder
/// runs straight into ("%1Report"), are object names.
bool isPhrase(const QString &text)
{
    static const QRegularExpression phrase(
        uR"re(^[\s\W\d]*[A-Z][a-z]+(?:[ \-'/,&]+[A-Za-z][a-z']*)*[\s.!?:…%\)\(\d\-]*$|^\W*[A-Z][a-z]+(?: +\S+)+)re"_s);
    static const QRegularExpression identifier(uR"re(^(?:[A-Z][a-z]*|%\d)[A-Z]\w*$)re"_s);
    return phrase.match(text).hasMatch() && !identifier.match(text).hasMatch();
}

/// One string literal on a line, with what stands right before and after it.
struct Occurrence {
    QString text;
    QString before;
    QString after;
};

QList<Occurrence> occurrencesIn(const QString &line)
{
    static const QRegularExpression literal(uR"re((?:u8?|L)?"((?:[^"\\\n]|\\.)*)"(?:_s|_L1)?)re"_s);
    QList<Occurrence> found;
    for (const QRegularExpressionMatch &m : literal.globalMatch(line))
        found.append({m.captured(1), line.left(m.capturedStart()), line.mid(m.capturedEnd())});
    return found;
}

/// The literal is a code the program compares against ("== u"Animal"_s", "case", "startsWith(...)").
bool isCompared(const Occurrence &o)
{
    static const QRegularExpression before(
        uR"re((?:[=!]=|\bcase|(?:startsWith|endsWith|contains|remove|indexOf|compare)\()\s*(?:QStringLiteral\(|QLatin1String\(|QString\(|u8?)?$)re"_s);
    static const QRegularExpression after(uR"re(^\)?\s*[=!]=)re"_s);
    return before.match(o.before).hasMatch() || after.match(o.after).hasMatch();
}

/// A single word put into a holder named for a code: "answers.toScopeType = u"External"_s",
/// "const QString ClearedStatus = QStringLiteral("Cleared")".
bool isHeldAsCode(const Occurrence &o)
{
    static const QRegularExpression word(uR"re(^[A-Z][a-z]+$)re"_s);
    static const QRegularExpression holder(uR"re(\w(?:Type|Status|Kind)\s*=\s*(?:QStringLiteral\(|u8?)?$)re"_s);
    return word.match(o.text).hasMatch() && holder.match(o.before).hasMatch();
}

/// The literal names an enum value or another code in a lookup table: "{u"Feed", WizardKind::Feed}",
/// "{WizardKind::Feed, "Feed"}", "{u"FeedReport"_s, u"Feed"_s}".
bool isCodeTableEntry(const Occurrence &o)
{
    static const QRegularExpression enumAfter(uR"re(^\s*,\s*[A-Z]\w*::[A-Z]\w*\s*\})re"_s);
    static const QRegularExpression enumBefore(uR"re(\{\s*[A-Z]\w*::[A-Z]\w*\s*,\s*(?:QStringLiteral\(|u8?)?$)re"_s);
    static const QRegularExpression codeBefore(uR"re(\{\s*u?"[A-Z][a-z]*[A-Z]\w*"(?:_s)?\s*,\s*(?:u8?)?$)re"_s);
    return enumAfter.match(o.after).hasMatch() || enumBefore.match(o.before).hasMatch()
        || codeBefore.match(o.before).hasMatch();
}

/// The literal stands in a comment after the code of its line ("Kind, ///< ... "An error occurred"").
bool inTrailingComment(const Occurrence &o)
{
    static const QRegularExpression literal(uR"re("(?:[^"\\\n]|\\.)*")re"_s);
    return QString(o.before).remove(literal).contains(u"//"_s);
}

/// A value written into a JSON member by its name ("map["realReportType"] = "Illness""): what is sent or stored.
bool isJsonMemberValue(const Occurrence &o)
{
    static const QRegularExpression before(uR"re(\[\s*"[A-Za-z_]\w*"\s*\]\s*=\s*(?:u8?)?$)re"_s);
    return before.match(o.before).hasMatch();
}

/// A D-Bus member named after its interface ("bus.connect(Service, path, PromptInterface, u"Completed"_s, ...)").
bool isDBusMember(const Occurrence &o)
{
    static const QRegularExpression before(uR"re(Interface\s*,\s*(?:u8?)?$)re"_s);
    return before.match(o.before).hasMatch();
}

/// A single word listed beside CamelCase code names or other compared code words on one line is one of them
/// ("u"AuthInitial", u"Unauthenticated", u"SwitchingFarm"", "u"Feed"_s, u"Weight"_s").
bool isAmongCodeNames(const Occurrence &o, const QList<Occurrence> &onLine, const QSet<QString> &codeWords)
{
    static const QRegularExpression word(uR"re(^[A-Z][a-z]+$)re"_s);
    static const QRegularExpression identifier(uR"re(^[A-Z][a-z]*[A-Z]\w*$)re"_s);
    if (!word.match(o.text).hasMatch())
        return false;
    return std::any_of(onLine.begin(), onLine.end(), [&](const Occurrence &other) {
        return identifier.match(other.text).hasMatch() || (other.text != o.text && codeWords.contains(other.text));
    });
}

/// A constant named by its own text is a code ("inline const QString User = QStringLiteral("User");").
bool isSelfNamedConstant(const Occurrence &o)
{
    static const QRegularExpression named(uR"re(\b(\w+)\s*=\s*(?:QStringLiteral\(|u8?)?$)re"_s);
    const QRegularExpressionMatch m = named.match(o.before);
    return m.hasMatch() && m.captured(1) == o.text;
}

/// A single word paired with a table key in a lookup table is the code the key words ("{u"Never",
/// u"generalSettings.auto_lock.never"}").
bool isPairedWithKey(const Occurrence &o)
{
    static const QRegularExpression key(uR"re(^\s*,\s*(?:u8?)?"[a-z]\w*(?:\.\w+)+")re"_s);
    return key.match(o.after).hasMatch();
}

/// A line that puts a text where a person reads it; a compared code word on such a line is still counted.
bool showsText(const QString &line)
{
    static const QRegularExpression shown(
        uR"re(setText|[tT]extLabel|Label\(|setWindowTitle|setPlaceholderText|setToolTip|[nN]ame\s*=|[tT]itle|[lL]abel\s*=|\.arg\(|showSnackBar|showMessage|value_or|textOr|\+\s*u?"|"(?:_s)?\s*\+)re"_s);
    return shown.match(line).hasMatch();
}

struct SourceFile {
    QString file;
    QStringList lines;
};

QList<SourceFile> sourceFiles()
{
    const QString root = qEnvironmentVariable("TOLVANE_SOURCE_DIR");
    QList<SourceFile> found;
    QDirIterator it(root + u"/src"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile source(path);
        if (source.open(QIODevice::ReadOnly))
            found.append({path.mid(root.size() + 1), QString::fromUtf8(source.readAll()).split(u'\n')});
    }
    return found;
}

/// Single words compared against anywhere: the record type, priority and role codes the program switches on.
QSet<QString> comparedCodeWords(const QList<SourceFile> &all)
{
    static const QRegularExpression word(uR"re(^[A-Z][a-z]+$)re"_s);
    QSet<QString> words;
    for (const SourceFile &source : all)
        for (const QString &line : source.lines)
            for (const Occurrence &o : occurrencesIn(line))
                if (word.match(o.text).hasMatch() && !kReadWords.contains(o.text) && (isCompared(o) || isPairedWithKey(o)))
                    words.insert(o.text);
    return words;
}

const QRegularExpression &tableKey()
{
    // A key's last part may hold blanks where it is a server's word ("balanceProjectionWidget.trends.New Activity").
    static const QRegularExpression key(uR"re("[A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)*\.[A-Za-z0-9_][A-Za-z0-9_ ]*")re"_s);
    return key;
}

/// Texts a word map pairs with a table key, or that a line naming a key compares against: the codes (a
/// server's type name, a job's stand-in word) the screens word by that key, so elsewhere they are codes too
/// ("{u"Mixed"_s, u"overview.farmType.mixed"_s}", "name == u"Entire Farm"_s ? t.translate(u"common.entireFarm"_s)").
QSet<QString> wordedCodes(const QList<SourceFile> &all)
{
    static const QRegularExpression keyAfter(
        uR"re(^(?:_s|_L1)?\)?\s*,\s*(?:QStringLiteral\(|u8?)?"[A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)*\.[A-Za-z0-9_][A-Za-z0-9_ ]*")re"_s);
    QSet<QString> words;
    for (const SourceFile &source : all)
        for (const QString &line : source.lines) {
            if (!tableKey().match(line).hasMatch())
                continue;
            for (const Occurrence &o : occurrencesIn(line))
                if (isPhrase(o.text) && !kReadWords.contains(o.text) && (isCompared(o) || keyAfter.match(o.after).hasMatch()))
                    words.insert(o.text);
        }
    return words;
}

/// The literals of one source line a person would read: what is left once keys, log lines, compared codes,
/// code tables and kept texts are passed over.
QStringList countedLiterals(const QString &line, const QSet<QString> &codeWords)
{
    const QRegularExpression &key = tableKey();
    static const QRegularExpression notShown(
        uR"re(qC?(?:Debug|Info|Warning|Critical|Fatal)|Q_ASSERT|setObjectName|objectName|Q_LOGGING|setProperty|property\(|#include|QDBus|startup::mark\(|TransportFailure\(|ChannelError\(|QrScanResult::failure\(|DecodeError\(|QRegularExpression)re"_s);
    const QString trimmed = line.trimmed();
    // Comments, and the continuation lines of a log statement ("<< ...").
    if (trimmed.startsWith(u"//"_s) || trimmed.startsWith(u'*') || trimmed.startsWith(u"/*"_s)
        || trimmed.startsWith(u"<<"_s))
        return {};
    // A line naming a table key pairs the English with it as the key's fallback.
    if (notShown.match(line).hasMatch() || key.match(line).hasMatch())
        return {};
    QStringList counted;
    const QList<Occurrence> onLine = occurrencesIn(line);
    for (const Occurrence &o : onLine) {
        if (inTrailingComment(o))
            continue;
        if (!isPhrase(o.text) || kKeptTexts.contains(o.text) || isCompared(o) || isCodeTableEntry(o)
            || isDBusMember(o) || isJsonMemberValue(o) || isSelfNamedConstant(o) || isHeldAsCode(o))
            continue;
        if ((codeWords.contains(o.text) || isAmongCodeNames(o, onLine, codeWords)) && !showsText(line))
            continue;
        counted.append(o.text);
    }
    return counted;
}

QList<Literal> userFacingLiterals()
{
    const QList<SourceFile> all = sourceFiles();
    const QSet<QString> codeWords = comparedCodeWords(all) + wordedCodes(all);
    QList<Literal> found;
    for (const SourceFile &source : all) {
        if (allowedFile(source.file))
            continue;
        for (qsizetype n = 0; n < source.lines.size(); ++n)
            for (const QString &text : countedLiterals(source.lines[n], codeWords))
                found.append({source.file + u':' + QString::number(n + 1), text});
    }
    return found;
}

} // namespace

// Every text a person reads comes from the translation tables. (Codes, code tables, log lines and the storage and
// wire layers' diagnostics are passed over by rule, and the files of the allow-list hold only such data.)
TEST(UserFacingLiterals, NoCapitalisedEnglishOutsideTheTables)
{
    ASSERT_FALSE(qEnvironmentVariable("TOLVANE_SOURCE_DIR").isEmpty());
    const QList<Literal> found = userFacingLiterals();
    // TOLVANE_LIST_LITERALS=1 prints where they are.
    if (qEnvironmentVariableIsSet("TOLVANE_LIST_LITERALS"))
        for (const Literal &literal : found)
            std::cout << literal.where.toStdString() << ": " << literal.text.toStdString() << '\n';
    std::cout << "capitalised English literals outside the tables: " << found.size() << '\n';
    RecordProperty("count", int(found.size()));
    QStringList first;
    for (qsizetype i = 0; i < found.size() && i < 10; ++i)
        first << found[i].where + u": "_s + found[i].text;
    EXPECT_TRUE(found.isEmpty())
        << "English text a person reads was written into the code: take it from the translation tables ("
        << first.join(u"; "_s).toStdString() << ")";
}

TEST(UserFacingLiterals, ThePatternFindsWrittenInPhrasesAndPassesKeysUnitsAndNames)
{
    // The measure is only worth something if it sees a plain sentence and skips what is not shown.
    for (const QString &text : {u"Reset Password"_s, u"Error deleting activity: "_s, u"Dosage"_s, u"Available: "_s, u"%1 Report"_s})
        EXPECT_TRUE(isPhrase(text)) << text.toStdString();
    for (const QString &text : {u"common.cancel"_s, u"kg"_s, u"USD"_s, u"%1 / %2"_s, u"AccountName"_s, u"%1Report"_s})
        EXPECT_FALSE(isPhrase(text)) << text.toStdString();
}

TEST(UserFacingLiterals, CodesKeysLogsAndKeptTextsArePassedOverAndShownTextsCounted)
{
    const QSet<QString> codeWords = {u"Animal"_s, u"Normal"_s};
    struct Case {
        QString line;
        QStringList counted;
    };
    const Case cases[] = {
        // shown: a snack text, a fallback with no key, a code word put on a label or joined into a sentence
        {uR"(showSnackBar(u"Account created successfully"_s);)"_s, {u"Account created successfully"_s}},
        {uR"(return name.isEmpty() ? u"Unknown Farm"_s : name;)"_s, {u"Unknown Farm"_s}},
        {uR"(auto *l = look::textLabel(u"Animal"_s, font, look::Muted, this);)"_s, {u"Animal"_s}},
        {uR"(const QString text = u"Animal"_s + u" #"_s + id;)"_s, {u"Animal"_s}},
        {uR"(if (type == u"Room"_s) return u"Unknown Scope"_s;)"_s, {u"Unknown Scope"_s}},
        // passed over: compared codes, a code word used as a code, enum and code tables, keys, logs, kept texts
        {uR"(if (type == u"Room"_s || u"Enclosure"_s != kind))"_s, {}},
        {uR"(if (priority.startsWith(u"High"_s)))"_s, {}},
        {uR"(return entityTypeLook(u"Animal"_s);)"_s, {}},
        {uR"({u"Feed", WizardKind::Feed}, {u"Weight", WizardKind::Weight},)"_s, {}},
        {uR"({u"FeedReport"_s, u"Feed"_s}, {u"WeightReport"_s, u"Weight"_s},)"_s, {}},
        {uR"(t.translate(u"finance.saved"_s, u"Account saved"_s);)"_s, {}},
        {uR"(qCWarning(lcNet) << "Sending failed:" << error;)"_s, {}},
        {uR"(         << "Still no reply from" << url;)"_s, {}},
        {uR"(request.setRawHeader("Content-Type", "application/json");)"_s, {}},
        {uR"(font.setFamily(u"Noto Sans Arabic"_s);)"_s, {}},
        {uR"(// "Reset Password" is the title)"_s, {}},
        // code names listed together, the members of a D-Bus peer, the startup trace's phases
        {uR"(static const char16_t *const names[] = {u"AuthInitial", u"Unauthenticated", u"Authenticated"};)"_s, {}},
        {uR"(QDBusMessage::createMethodCall(Service, path, Interface, u"Unlock"_s);)"_s, {}},
        {uR"(tolvane::engine::startup::mark("Qt application up");)"_s, {}},
        // the transport's detail of a failed request, which stands beside Qt's own untranslated error strings; a
        // channel's error answered to our own engine, which words it by its code; a scan's message for the
        // program (its screens word it by its status); the wire layer's decode errors; a D-Bus signal's name
        {uR"(throw TransportFailure(TransportFailure::Kind::Other, true, false, u"The request was dropped"_s);)"_s, {}},
        {uR"(throw engine::ChannelError(u"no_camera"_s, u"No camera available"_s);)"_s, {}},
        {uR"(return QrScanResult::failure(QrScanStatus::PermissionDenied, u"Camera permission denied"_s);)"_s, {}},
        {uR"(throw wire::DecodeError(wire::DecodeError::Kind::UnreadablePayload, u"The payload for "_s)"_s, {}},
        {uR"(if (!bus.connect(SecretsService, prompt, PromptInterface, u"Completed"_s, &watcher,)"_s, {}},
        // a value put into a JSON member by its name is sent as it stands; a label's text is still counted
        {uR"(map["realReportType"] = "Illness";)"_s, {}},
        {uR"(labels[u"title"_s] = u"Daily Report"_s;)"_s, {u"Daily Report"_s}},
        // a code word put into a holder named for a code, a key whose last part is a server's word
        {uR"(answers.toScopeType = u"External"_s;)"_s, {}},
        {uR"(inline const QString ClearedStatus = QStringLiteral("Cleared");)"_s, {}},
        {uR"(m_title = u"External"_s;)"_s, {u"External"_s}},
        {uR"(return t.translate(u"trends.New Activity"_s);)"_s, {}},
        // a pattern matched against stored text ("Visitor: ..." lines of a schedule's notes)
        {uR"x(static const QRegularExpression visitor(u"Visitor:\s*(.+)"_s), from = labelled("From");)x"_s, {}},
        {uR"(    TranslationFirst, ///< the translated message, else "An error occurred")"_s, {}},
        {uR"(const QUrl home(u"https://example.org"_s); label->setText(u"Open Settings"_s);)"_s, {u"Open Settings"_s}},
        // ... but a word beside a code name that is put on a label is still counted
        {uR"(label->setText(u"Unknown"_s + u"FarmOwner"_s);)"_s, {u"Unknown"_s}},
        // a word listed beside a compared code word, and a constant named by its own text, are codes too
        {uR"(static const QStringList types{u"Weight"_s, u"Animal"_s, u"Sanitation"_s};)"_s, {}},
        {uR"(inline const QString User = QStringLiteral("User");)"_s, {}},
        {uR"(QString clear = QStringLiteral("Clear");)"_s, {u"Clear"_s}},
        {uR"(static const QStringList shown{u"Weight"_s, u"Sanitation"_s};)"_s, {u"Weight"_s, u"Sanitation"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(countedLiterals(c.line, codeWords), c.counted) << c.line.toStdString();

    // A word compared, or paired with the key that words it, is a code wherever it stands; a shown one is not.
    const QSet<QString> found = comparedCodeWords({{u"a.cpp"_s,
                                                    {uR"(if (kind == u"Room"_s))"_s,
                                                     uR"(lookUp(t, {{u"Never", u"settings.lock.never"}});)"_s,
                                                     uR"(label->setText(u"Sometimes"_s);)"_s}}});
    EXPECT_EQ(found, (QSet<QString>{u"Room"_s, u"Never"_s}));
}

TEST(UserFacingLiterals, ATextAWordMapPairsWithAKeyIsACodeElsewhereUnlessItIsShown)
{
    // A job hands the code ("Mixed", "Entire Farm") that a screen's word map or comparison turns into a key.
    const QList<SourceFile> files = {
        {u"src/dashboard/cards/rows.cpp"_s,
         {uR"(        {u"Mixed"_s, u"overview.farmType.mixed"_s},)"_s,
          uR"(    return name == u"Entire Farm"_s ? t.translate(u"common.entireFarm"_s) : name;)"_s,
          uR"(    return t.translate(u"common.unknownFarm"_s, u"Unknown Farm"_s);)"_s,
          uR"(    {u"Unknown"_s, u"overview.status.unknown"_s},)"_s}},
    };
    const QSet<QString> codes = wordedCodes(files);
    EXPECT_EQ(codes, (QSet<QString>{u"Mixed"_s, u"Entire Farm"_s}))
        << "a key's fallback text is no code, and a word a person reads stays counted";
    const struct {
        QString line;
        QStringList counted;
    } cases[] = {
        {uR"(return d.farm ? d.farm->farmType.toStdString() : std::string("Mixed");)"_s, {}},
        {uR"(    return dueStyle ? u"Entire Farm"_s : farmWord;)"_s, {}},
        {uR"(label->setText(u"Mixed"_s);)"_s, {u"Mixed"_s}},
        {uR"(return u"Unknown Farm"_s;)"_s, {u"Unknown Farm"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(countedLiterals(c.line, codes), c.counted) << c.line.toStdString();
}

TEST(UserFacingLiterals, ProgramOnlyLayersAndDataFilesAreLeftOutOfTheCount)
{
    EXPECT_TRUE(allowedFile(u"src/database/sql/connection.cpp"_s));
    EXPECT_TRUE(allowedFile(u"src/wire/fieldtable.cpp"_s));
    EXPECT_TRUE(allowedFile(u"src/guides/guidecatalogue.cpp"_s));
    EXPECT_TRUE(allowedFile(u"src/dashboard/data/storedtypenames.h"_s));
    EXPECT_FALSE(allowedFile(u"src/net/apiclient.cpp"_s));
    EXPECT_FALSE(allowedFile(u"src/databaseviews/list.cpp"_s));
}
