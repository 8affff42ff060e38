#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

namespace tolvane::realtime {

/// Turns the text frames of one socket into messages, in the order the frames arrived. A frame of at least
/// `backgroundBytes` characters (a sync reply of megabytes) is parsed by a background job, so the UI thread
/// never waits for it; smaller frames are parsed at once. A frame never overtakes an earlier one: while a
/// large frame is being parsed, the frames after it wait, already parsed, and are handed on right after it.
/// A frame that is not a JSON object is dropped. Destroying the queue, or clearing it, drops every frame
/// not handed on yet; a job that ends after that hands on nothing.
class FrameQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameQueue)
public:
    /// Characters (UTF-16 units) from which a frame is parsed in the background.
    static constexpr qsizetype DefaultBackgroundBytes = 64 * 1024;

    using Handler = std::function<void(nlohmann::json message)>;

    explicit FrameQueue(Handler handler, qsizetype backgroundBytes = DefaultBackgroundBytes,
                        QObject *parent = nullptr);
    ~FrameQueue() override;

    void push(const QString &text);
    /// Runs `action` in the frames' order: at once when no frame waits, else right after the frames before it
    /// (a socket's end or error must not overtake the messages it sent before).
    void pushAction(std::function<void()> action);
    /// Forgets every frame not handed on yet, also those being parsed.
    void clear();

    /// Frames and actions received and not handed on yet.
    std::size_t waiting() const { return m_frames.size(); }

private:
    struct Frame {
        quint64 id = 0;
        bool parsed = false;
        nlohmann::json message;
        std::function<void()> action;
    };

    QCoro::Task<> parseInBackground(QString text, quint64 id);
    void handOnReady();

    Handler m_handler;
    qsizetype m_backgroundBytes;
    std::deque<Frame> m_frames;
    quint64 m_nextId = 0;
    /// Set while handing on, so a handler that pushes a frame does not hand on out of turn.
    bool m_handingOn = false;
};

} // namespace tolvane::realtime
