#pragma once

// A notice an ad network SDK raises (loaded, closed, reward earned, ...). Each subscription gets a token
// of its own, so one subscriber can leave without touching another's handler.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tolva {

template <class... Args>
class AdNotice {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Subscribe(Handler handler) {
        m_handlers.push_back({++m_lastToken, std::move(handler)});
        return m_lastToken;
    }
    void Unsubscribe(Token token) {
        std::erase_if(m_handlers, [token](const Entry& entry) { return entry.token == token; });
    }
    void Clear() { m_handlers.clear(); }
    bool empty() const { return m_handlers.empty(); }

    // Handlers may subscribe, unsubscribe or destroy the ad while it runs: it walks a copy.
    void Raise(Args... args) const {
        const std::vector<Entry> handlers = m_handlers;
        for (const Entry& entry : handlers) {
            if (entry.handler) {
                entry.handler(args...);
            }
        }
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    std::vector<Entry> m_handlers;
    Token m_lastToken = 0;
};

} // namespace tolva
