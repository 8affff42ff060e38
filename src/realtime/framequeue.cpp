/*
 * Keeps frames in arrival order by giving a slow one a slot in the deque before its parsing
 * starts. The job's result finds that slot by id, and handOnReady then empties the deque from the
 * front up to the first unparsed slot. Small frames and actions skip the deque when nothing is
 * ahead of them.
 */
#include "realtime/framequeue.h"

#include "engine/background.h"
#include "realtime/messageparser.h"

#include <QtCore/QPointer>

#include <algorithm>

using nlohmann::json;

namespace tolvane::realtime {

namespace {

json parseFrame(const QString &text)
{
    // The view points into this byte array, so the array must stay alive until the parser returns.
    const QByteArray utf8 = text.toUtf8();
    return parseServerMessage(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace

FrameQueue::FrameQueue(Handler handler, qsizetype backgroundBytes, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_backgroundBytes(backgroundBytes)
{
}

FrameQueue::~FrameQueue() = default;

void FrameQueue::push(const QString &text)
{
    const quint64 id = ++m_nextId;
    if (text.size() >= m_backgroundBytes) {
        m_frames.push_back(Frame{id, false, json(), {}});
        parseInBackground(text, id);
        return;
    }
    json message = parseFrame(text);
    if (!message.is_object())
        return; // not a message of ours
    // handOnReady pops a frame before its handler runs, so an empty deque alone does not prove
    // that nothing is in progress.
    if (m_frames.empty() && !m_handingOn) {
        m_handler(std::move(message));
        return;
    }
    m_frames.push_back(Frame{id, true, std::move(message), {}});
}

void FrameQueue::pushAction(std::function<void()> action)
{
    if (m_frames.empty() && !m_handingOn) {
        action();
        return;
    }
    m_frames.push_back(Frame{++m_nextId, true, json(), std::move(action)});
}

void FrameQueue::clear()
{
    // Ids keep counting up, so a job still running cannot match a frame pushed later.
    m_frames.clear();
}

QCoro::Task<> FrameQueue::parseInBackground(QString text, quint64 id)
{
    QPointer<FrameQueue> self(this);
    // Shared, so the result crosses back without a copy of the document.
    auto job = [text = std::move(text)] { return std::make_shared<json>(parseFrame(text)); };
    std::shared_ptr<json> parsed;
    try {
        parsed = co_await engine::runInBackground(std::move(job));
    } catch (const std::exception &) {
        // A discarded value is no object, so the slot is erased below instead of blocking the
        // frames behind it.
        parsed = std::make_shared<json>(json::value_t::discarded);
    }
    if (!self)
        co_return; // the queue went away meanwhile
    const auto frame = std::find_if(m_frames.begin(), m_frames.end(), [id](const Frame &f) { return f.id == id; });
    if (frame == m_frames.end())
        co_return; // cleared meanwhile
    if (parsed->is_object()) {
        frame->message = std::move(*parsed);
        frame->parsed = true;
    } else {
        m_frames.erase(frame);
    }
    handOnReady();
}

void FrameQueue::handOnReady()
{
    if (m_handingOn)
        return;
    QPointer<FrameQueue> self(this);
    m_handingOn = true;
    // With frame 5 still parsing and 6 parsed, nothing moves; once 5 is ready, both go in order.
    while (!m_frames.empty() && m_frames.front().parsed) {
        Frame next = std::move(m_frames.front());
        m_frames.pop_front();
        if (next.action)
            next.action();
        else
            m_handler(std::move(next.message));
        // The handler may have deleted the queue, and then no member may be touched.
        if (!self)
            return;
    }
    m_handingOn = false;
}

} // namespace tolvane::realtime
