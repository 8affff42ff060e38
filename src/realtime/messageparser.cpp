#include "realtime/messageparser.h"

#include <cstdint>
#include <iterator>
#include <vector>

using nlohmann::json;

namespace tolvane::realtime {

namespace {

/// The lexer's read position, shared with the builder so that it can take a run of bytes in one go.
struct SharedCursor {
    const char *pos = nullptr;
    const char *end = nullptr;
};

/// An input iterator over the shared position; only "at the end or not" is compared, as the lexer does.
class CursorIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    CursorIterator(SharedCursor *cursor, bool endMarker) : m_cursor(cursor), m_endMarker(endMarker) {}
    reference operator*() const { return *m_cursor->pos; }
    CursorIterator &operator++()
    {
        ++m_cursor->pos;
        return *this;
    }
    CursorIterator operator++(int)
    {
        CursorIterator before = *this;
        ++m_cursor->pos;
        return before;
    }
    friend bool operator==(const CursorIterator &a, const CursorIterator &b) { return a.atEnd() == b.atEnd(); }

private:
    bool atEnd() const { return m_endMarker || m_cursor->pos == m_cursor->end; }

    SharedCursor *m_cursor;
    bool m_endMarker;
};

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

/// Reads a list of whole numbers from just after its "[" up to its "]", as the lexer would read them: each
/// element digits only, without sign, fraction, exponent or leading zero, and short enough (19 digits) to be an
/// unsigned number of 64 bits for certain. `add` takes each number. Returns the position of the "]", or nullptr
/// when the list is anything else: then the lexer reads it.
template<typename Add>
const char *scanNumberList(const char *p, const char *end, Add &&add)
{
    while (p < end && isJsonSpace(*p))
        ++p;
    if (p < end && *p == ']')
        return p;
    while (p < end) {
        if (*p < '0' || *p > '9')
            return nullptr;
        std::uint64_t value = static_cast<std::uint64_t>(*p++ - '0');
        if (value == 0) {
            if (p < end && *p >= '0' && *p <= '9')
                return nullptr; // a leading zero: not a JSON number
        } else {
            for (int digits = 1; p < end && *p >= '0' && *p <= '9'; ++digits) {
                if (digits == 19)
                    return nullptr; // the lexer decides between an unsigned number and a real
                value = value * 10 + static_cast<std::uint64_t>(*p++ - '0');
            }
        }
        add(value);
        while (p < end && isJsonSpace(*p))
            ++p;
        if (p >= end)
            return nullptr;
        if (*p == ']')
            return p;
        if (*p != ',')
            return nullptr; // a fraction, an exponent, or anything else
        ++p;
        while (p < end && isJsonSpace(*p))
            ++p;
    }
    return nullptr;
}

/// Builds the document as nlohmann's own DOM builder does (a later duplicate key replaces the earlier value),
/// except that the elements of a list under a "data" key are gathered as bytes while they are bytes. Whether
/// the list stays binary is settled when its object ends: only a Node buffer object keeps it.
class MessageBuilder {
public:
    MessageBuilder(json &root, SharedCursor &cursor) : m_root(root), m_cursor(cursor) {}

    bool null() { return value(json(nullptr)); }
    bool boolean(bool v) { return value(json(v)); }
    bool number_integer(json::number_integer_t v) { return value(json(v)); }
    bool number_unsigned(json::number_unsigned_t v)
    {
        if (m_collecting && v <= 0xFF) {
            m_bytes.push_back(static_cast<std::uint8_t>(v));
            return true;
        }
        return value(json(v));
    }
    bool number_float(json::number_float_t v, const json::string_t &) { return value(json(v)); }
    bool string(json::string_t &v) { return value(json(std::move(v))); }
    bool binary(json::binary_t &v) { return value(json::binary(std::move(v))); }

    bool start_object(std::size_t)
    {
        m_stack.push_back(place(json(json::value_t::object)));
        return true;
    }
    bool key(json::string_t &name)
    {
        m_keyIsData = name == "data";
        m_element = &m_stack.back()->get_ref<json::object_t &>()[name];
        return true;
    }
    bool end_object()
    {
        settleBuffer(*m_stack.back());
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        const bool candidate = !m_stack.empty() && m_stack.back()->is_object() && m_keyIsData;
        json *list = place(json(json::value_t::array));
        m_stack.push_back(list);
        // The lexer has read the "[" and nothing after it. A list of whole numbers is taken here at once (as
        // bytes while it may be a buffer's), and the lexer goes on at its "]"; anything else is left to it.
        m_bytes.clear();
        json::array_t items;
        bool wide = !candidate;
        const char *close = scanNumberList(m_cursor.pos, m_cursor.end, [&](std::uint64_t value) {
            if (!wide && value <= 0xFF) {
                m_bytes.push_back(static_cast<std::uint8_t>(value));
                return;
            }
            if (!wide) {
                wide = true;
                items.reserve(m_bytes.size() + 1);
                for (const std::uint8_t byte : m_bytes)
                    items.emplace_back(static_cast<json::number_unsigned_t>(byte));
                m_bytes.clear();
            }
            items.emplace_back(static_cast<json::number_unsigned_t>(value));
        });
        if (close) {
            m_cursor.pos = close;
            if (wide)
                *list = json(std::move(items));
            else
                m_collecting = true;
        } else {
            m_bytes.clear();
            m_collecting = candidate;
        }
        return true;
    }
    bool end_array()
    {
        if (m_collecting) {
            *m_stack.back() = json::binary(std::exchange(m_bytes, {}));
            m_collecting = false;
        }
        m_stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    bool value(json &&v)
    {
        place(std::move(v));
        return true;
    }

    json *place(json &&v)
    {
        if (m_collecting)
            spill();
        if (m_stack.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        json &parent = *m_stack.back();
        if (parent.is_array()) {
            auto &items = parent.get_ref<json::array_t &>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *m_element = std::move(v);
        return m_element;
    }

    /// The list being gathered holds something that is not a byte: what was gathered becomes JSON numbers.
    void spill()
    {
        auto &items = m_stack.back()->get_ref<json::array_t &>();
        items.reserve(m_bytes.size() + 1);
        for (const std::uint8_t byte : m_bytes)
            items.emplace_back(static_cast<json::number_unsigned_t>(byte));
        m_bytes.clear();
        m_collecting = false;
    }

    /// A binary "data" stays only in a Node buffer object; anywhere else it becomes the list it was.
    static void settleBuffer(json &object)
    {
        const auto data = object.find("data");
        if (data == object.end() || !data->is_binary())
            return;
        if (object.size() == 2) {
            const auto type = object.find("type");
            if (type != object.end() && type->is_string() && type->get_ref<const std::string &>() == "Buffer")
                return;
        }
        const std::vector<std::uint8_t> &bytes = data->get_binary();
        json::array_t items;
        items.reserve(bytes.size());
        for (const std::uint8_t byte : bytes)
            items.emplace_back(static_cast<json::number_unsigned_t>(byte));
        *data = json(std::move(items));
    }

    json &m_root;
    SharedCursor &m_cursor;
    std::vector<json *> m_stack;
    json *m_element = nullptr;
    bool m_keyIsData = false;
    bool m_collecting = false;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace

json parseServerMessage(std::string_view text)
{
    json root;
    try {
        SharedCursor cursor{text.data(), text.data() + text.size()};
        MessageBuilder builder(root, cursor);
        if (json::sax_parse(CursorIterator(&cursor, false), CursorIterator(&cursor, true), &builder))
            return root;
    } catch (const std::exception &) {
        // As json::parse without exceptions: malformed text is a discarded value.
    }
    return json(json::value_t::discarded);
}

} // namespace tolvane::realtime
