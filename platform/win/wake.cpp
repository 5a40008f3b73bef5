#include "wake.h"

#include <map>
#include <vector>

#include "../backend/backend.h"

namespace win {

namespace {

struct Handlers {
    std::map<int, std::function<void()>> byToken;
    int next = 1;
};

Handlers& TheHandlers() {
    static auto* handlers = new Handlers;
    return *handlers;
}

}  // namespace

int AddWakeHandler(std::function<void()> handler) {
    Handlers& h = TheHandlers();
    const int token = h.next++;
    h.byToken[token] = std::move(handler);
    return token;
}

void RemoveWakeHandler(int token) { TheHandlers().byToken.erase(token); }

std::function<void()> InterfaceWaker() {
    backend::Backend* b = &backend::Current();
    return [b] { b->Wake(); };
}

// A handler may add or remove handlers, itself included.
void RunWakeHandlers() {
    std::vector<int> tokens;
    for (const auto& [token, handler] : TheHandlers().byToken) tokens.push_back(token);
    for (int token : tokens) {
        auto it = TheHandlers().byToken.find(token);
        if (it == TheHandlers().byToken.end()) continue;
        auto handler = it->second;  // survives its own removal
        handler();
    }
}

}  // namespace win
