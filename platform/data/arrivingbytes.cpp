// A body read while its bytes still arrive.
#include "data/packetcodec_p.h"

namespace sup {

using namespace codec;

// Parses a body out of a buffer that is still being filled. The filling side publishes how far the
// bytes reach with arrived() and ends with finish(); the reading side asks more() for a further
// place to read to. The mutex guards the published end and the done flag. The scan state (depth,
// text, escape) has no lock, so more() and endedInside(), which both run scan(), belong to one
// reading thread. more() returns ends that lie between two tokens until finish() releases the
// rest.
bool readReplyBody(ArrivingBytes &bytes, ReplyValues &out)
{
    Reader in(bytes);
    return readReply(in, out);
}

void ArrivingBytes::arrived(const char *end)
{
    {
        std::lock_guard lock(m_mutex);
        m_arrived = end;
    }
    m_wake.notify_one();
}

void ArrivingBytes::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
}

bool ArrivingBytes::finished(const char **end)
{
    std::lock_guard lock(m_mutex);
    *end = m_arrived;
    return m_done;
}

void ArrivingBytes::scan(const char *to)
{
    // Through texts (with their escapes) to the last place between two tokens: just past a
    // bracket, brace, comma or colon outside a text.
    const char *p = m_scanned;
    // The backslash that ended the previous scan escapes this byte, so a quote here does not close
    // the text.
    if (m_escaped && p < to) {
        ++p;
        m_escaped = false;
    }
    while (p < to) {
        if (m_inText) {
            while (p < to && *p != '"' && *p != '\\')
                ++p;
            if (p == to)
                break;
            if (*p == '\\') {
                if (p + 1 == to) {
                    m_escaped = true;
                    p = to;
                    break;
                }
                p += 2;
                continue;
            }
            m_inText = false;
            ++p;
            continue;
        }
        const char c = *p++;
        if (c == '"') {
            m_inText = true;
        } else if (c == ',' || c == ':') {
            m_whole = p;
        } else if (c == '[' || c == '{') {
            ++m_depth;
            m_opened = true;
            m_whole = p;
        } else if (c == ']' || c == '}') {
            --m_depth;
            m_whole = p;
        }
    }
    m_scanned = p;
}

const char *ArrivingBytes::more(const char *end)
{
    for (;;) {
        const char *arrived;
        bool done;
        {
            std::unique_lock lock(m_mutex);
            // m_waiting runs unlocked because it may itself call arrived() or finish(); the wait
            // below then sees what it brought.
            if (m_waiting && !m_done && m_arrived <= m_scanned) {
                lock.unlock();
                m_waiting();
                lock.lock();
            }
            m_wake.wait(lock, [&] { return m_done || m_arrived > m_scanned; });
            arrived = m_arrived;
            done = m_done;
        }
        scan(arrived);
        if (done)
            return arrived; // all of it: a cut token then fails as malformed
        // After `[1,` with just `23` arrived, m_whole does not advance and the loop waits, since
        // the number may go on.
        if (m_whole > end)
            return m_whole;
    }
}

bool ArrivingBytes::endedInside()
{
    const char *arrived;
    {
        std::lock_guard lock(m_mutex);
        arrived = m_arrived;
    }
    scan(arrived);
    return !m_opened || m_depth > 0 || m_inText || m_escaped;
}

} // namespace sup
