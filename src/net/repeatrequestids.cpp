/*
 * Keeps one pending id per key in a table that copies share, and writes an id into a request path.
 * An entry lasts until succeeded() removes it or other content replaces it, so both calls need the
 * same key.
 */
#include "net/repeatrequestids.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

using namespace Qt::StringLiterals;

namespace tolvane::net {

QString RepeatRequestIds::idFor(const QString &key, const QByteArray &content)
{
    const auto it = m_pending->constFind(key);
    if (it != m_pending->cend() && it->content == content)
        return it->id;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // This replaces the key's older entry: sending content A, then B, then A again gives three
    // different ids.
    m_pending->insert(key, Pending{content, id});
    return id;
}

void RepeatRequestIds::succeeded(const QString &key)
{
    m_pending->remove(key);
}

QString RepeatRequestIds::pathWithId(const QString &path, const QString &id)
{
    QUrl url(path, QUrl::StrictMode);
    QUrlQuery query(url);
    query.removeAllQueryItems(u"clientRequestId"_s);
    // addQueryItem expects encoded text; a raw "&" in the id would otherwise split the item.
    query.addQueryItem(u"clientRequestId"_s, QString::fromLatin1(QUrl::toPercentEncoding(id)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace tolvane::net
