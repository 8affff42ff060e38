/*
 * Downloads, decodes and caches map tiles for a view that picks them up by key. A call to want()
 * replaces the queue, pump() turns queued keys into requests up to the in-flight limit, and
 * finished() stores the image or marks the key failed, signals the result and pumps again, so the
 * queue drains without further calls. m_replies holds the live requests; a reply taken out of it
 * is one whose result no longer counts. setSource() has to come before want(), because it supplies
 * the URLs, and it requests nothing itself.
 */
#include "maps/screens/tileloader.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkDiskCache>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

TileLoader::TileLoader(QString userAgent, TileLoaderOptions options, QObject *parent)
    : QObject(parent), m_userAgent(std::move(userAgent)), m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this)), m_memory(m_options.memoryTiles)
{
    if (!m_options.diskCacheFolder.isEmpty()) {
        auto *cache = new QNetworkDiskCache(m_network);
        cache->setCacheDirectory(m_options.diskCacheFolder);
        cache->setMaximumCacheSize(m_options.diskCacheBytes);
        m_network->setCache(cache);
    }
}

TileLoader::~TileLoader()
{
    // abort() can emit finished() synchronously, so each reply is forgotten and disconnected
    // first; otherwise finished() would run on a loader being destroyed.
    const auto replies = m_replies.keys();
    m_replies.clear();
    for (QNetworkReply *reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TileLoader::setSource(const TileSource &source)
{
    m_source = source;
    m_queue.clear();
    m_wanted.clear();
    m_failed.clear();
    m_memory.clear();
    const auto replies = m_replies.keys();
    m_replies.clear();
    for (QNetworkReply *reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QImage TileLoader::tile(const TileKey &key) const
{
    // The returned copy shares its pixels with the cached image by reference count, so it stays
    // valid after the cache evicts the entry.
    if (const QImage *image = m_memory.object(key))
        return *image;
    return {};
}

void TileLoader::want(const QList<TileKey> &keys)
{
    m_wanted = QSet<TileKey>(keys.cbegin(), keys.cend());
    m_queue.clear();
    QSet<TileKey> flying;
    for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it)
        flying.insert(it.value());
    for (const TileKey &key : keys) {
        if (!m_memory.contains(key) && !flying.contains(key) && !m_failed.contains(key))
            m_queue.push_back(key);
    }
    // Off-screen tiles in flight make room for the ones on screen.
    const auto replies = m_replies.keys();
    for (QNetworkReply *reply : replies) {
        if (!m_wanted.contains(m_replies.value(reply))) {
            m_replies.remove(reply);
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
    pump();
}

void TileLoader::pump()
{
    while (!m_queue.empty() && static_cast<int>(m_replies.size()) < m_options.maxInFlight) {
        const TileKey key = m_queue.front();
        m_queue.pop_front();
        QNetworkRequest request{QUrl(m_source.tileUrl(key))};
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setTransferTimeout(15000);
        QNetworkReply *reply = m_network->get(request);
        m_replies.insert(reply, key);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    }
}

void TileLoader::finished(QNetworkReply *reply)
{
    reply->deleteLater();
    const auto it = m_replies.find(reply);
    if (it == m_replies.end())
        return; // dropped meanwhile
    const TileKey key = it.value();
    m_replies.erase(it);
    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 200)
        image.loadFromData(reply->readAll());
    // A network error, a timeout, a status other than 200 and undecodable bytes all end here;
    // want() then skips the key until setSource() clears the set.
    if (image.isNull()) {
        m_failed.insert(key);
        Q_EMIT tileFailed(key);
    } else {
        // The cache owns the image and counts it as one, so memoryTiles is a number of tiles, not
        // of bytes. QPainter draws the premultiplied format fastest.
        m_memory.insert(key, new QImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
        Q_EMIT tileReady(key);
    }
    pump();
}

} // namespace tolvane::maps
