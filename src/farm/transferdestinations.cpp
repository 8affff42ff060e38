/*
 * Recognises, splits and builds the single text that holds an external destination's address,
 * receiver and contact.
 */
#include "farm/transferdestinations.h"

#include <QtCore/QStringList>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

namespace {

const QString kExternalPrefix = u"external|"_s;

QString clean(const QString &part)
{
    // A "|" inside a part would shift the parts after it when the text is split again.
    QString text = part.trimmed();
    text.replace(u'|', u' ');
    return text;
}

} // namespace

bool isExternalDestination(const std::optional<QString> &value)
{
    return value && value->startsWith(kExternalPrefix);
}

ExternalDestination parseExternalDestination(const std::optional<QString> &value)
{
    if (!isExternalDestination(value))
        return {};
    const QStringList parts = value->split(u'|');
    // Index 0 is the "external" marker. QStringList::value gives an empty text for a missing part,
    // so "external|A" yields address "A" alone.
    return {parts.value(1), parts.value(2), parts.value(3)};
}

QString formatExternalDestination(const QString &address, const QString &receiver, const QString &contact)
{
    return kExternalPrefix + clean(address) + u'|' + clean(receiver) + u'|' + clean(contact);
}

} // namespace tolvane::farm
