/*
 * Builds the texts of operation outcomes as functions of a translation table, so one outcome can
 * be shown in whichever language is supplied later. Small builders make such a wording from a key,
 * from fixed text or around another wording. Setting it on an outcome also stores the English
 * text, which is shown when there is no wording.
 */
#include "farm/operationoutcome.h"

#include "locale/translations.h"
#include "net/apierror.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

RequestId nextRequestId()
{
    // Atomic, so calls from different threads get different ids; the first is 1.
    static std::atomic<RequestId> last{0};
    return ++last;
}

QString toString(OutcomeKind kind)
{
    static const std::pair<OutcomeKind, const char16_t *> names[] = {
        {OutcomeKind::Succeeded, u"Succeeded"},
        {OutcomeKind::Failed, u"Failed"},
        {OutcomeKind::AccessDenied, u"AccessDenied"},
        {OutcomeKind::NetworkFailure, u"NetworkFailure"},
    };
    for (const auto &[value, name] : names)
        if (value == kind)
            return QString::fromUtf16(name);
    // A value outside the table reads as "Failed". The recursion ends there because Failed is in
    // the table.
    return toString(OutcomeKind::Failed);
}

const locale::Translations &englishTexts()
{
    // Loaded on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::shared_ptr<const locale::Translations> table = locale::Translations::load(u"en"_s);
    return *table;
}

Wording wordsOf(QString key, locale::TranslationParams params)
{
    // Key and parameters are held by value, so the wording can outlive the call that made it.
    return [key = std::move(key), params = std::move(params)](const locale::Translations &t) {
        return t.translate(key, params);
    };
}

Wording wordsOf(QString key, const QString &name, const QString &value)
{
    return wordsOf(std::move(key), locale::TranslationParams{{name, value}});
}

Wording wordsOf(QString key, const QString &name, const QString &value, const QString &name2, const QString &value2)
{
    return wordsOf(std::move(key), locale::TranslationParams{{name, value}, {name2, value2}});
}

Wording sameWords(QString text)
{
    return [text = std::move(text)](const locale::Translations &) { return text; };
}

Wording wordsAround(QString key, Wording error)
{
    return [key = std::move(key), error = std::move(error)](const locale::Translations &t) {
        // The inner error is worded with the same table as the text around it, so both come out in
        // one language. An empty wording gives an empty text instead of being called.
        return t.translate(key, {{u"error"_s, error ? error(t) : QString()}});
    };
}

void setWording(OperationOutcome &outcome, Wording words)
{
    // The words are called before they are moved into the outcome; the other order would call an
    // emptied object.
    outcome.message = words(englishTexts());
    outcome.wording = std::move(words);
}

QString shownText(const OperationOutcome &outcome, const locale::Translations &t)
{
    // Tested first: a network failure shows the general connection text even when it has a wording
    // or message of its own.
    if (outcome.kind == OutcomeKind::NetworkFailure)
        return t.translate(u"error.network.connection.message"_s);
    if (outcome.wording)
        return outcome.wording(t);
    return outcome.message;
}

QString shownFailureText(const OperationOutcome &outcome, const locale::Translations &t)
{
    return shownText(outcome, t);
}

// Tells only a missing reply from the rest: status 403 gives Failed, so a caller that wants
// AccessDenied has to set it itself.
OutcomeKind failureKindOf(const std::exception &error)
{
    // The API layer raises an ApiError with status 0 exactly when no reply arrived.
    if (const auto *api = dynamic_cast<const net::ApiError *>(&error); api && api->statusCode() == 0)
        return OutcomeKind::NetworkFailure;
    return OutcomeKind::Failed;
}

} // namespace tolvane::farm
