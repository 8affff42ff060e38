#pragma once

#include "maps/tilemath.h"

#include <QtCore/QCache>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtGui/QImage>

#include <deque>

class QNetworkAccessManager;
class QNetworkReply;

namespace tolvane::maps {

struct TileLoaderOptions {
    /// Where fetched tiles are kept between runs; no disk cache when empty.
    QString diskCacheFolder;
    qint64 diskCacheBytes = 50LL * 1024 * 1024;
    int memoryTiles = 256;
    int maxInFlight = 6;
};

/// Fetches the tiles of one provider at a time: a memory cache of decoded tiles over a disk cache of their
/// bytes, at most six requests in flight, and what the view no longer shows is dropped from the queue and
/// aborted in flight. Each tile that fails to load is reported once per request.
class TileLoader final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TileLoader)
public:
    explicit TileLoader(QString userAgent, TileLoaderOptions options = {}, QObject *parent = nullptr);
    ~TileLoader() override;

    /// Switches the provider: the queue, the requests in flight and the memory cache are dropped.
    void setSource(const TileSource &source);
    const TileSource &source() const { return m_source; }

    /// The decoded tile when it is in memory, else a null image.
    QImage tile(const TileKey &key) const;
    /// Asks for the tiles the view shows now, nearest the centre first. Tiles that are not wanted any more
    /// leave the queue, and their requests in flight are aborted.
    void want(const QList<TileKey> &keys);

    int inFlight() const { return static_cast<int>(m_replies.size()); }
    int queued() const { return static_cast<int>(m_queue.size()); }

Q_SIGNALS:
    void tileReady(const maps::TileKey &key);
    void tileFailed(const maps::TileKey &key);

private:
    void pump();
    void finished(QNetworkReply *reply);

    QString m_userAgent;
    TileLoaderOptions m_options;
    TileSource m_source;
    QNetworkAccessManager *m_network;
    QCache<TileKey, QImage> m_memory;
    std::deque<TileKey> m_queue;
    QSet<TileKey> m_wanted;
    QHash<QNetworkReply *, TileKey> m_replies;
    /// Tiles whose request failed since the source was set; asked again only after the next `setSource`.
    QSet<TileKey> m_failed;
};

} // namespace tolvane::maps
