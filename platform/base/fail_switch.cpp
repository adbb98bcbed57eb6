#include "platform/fail_switch.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace platform {

namespace {

struct Switches {
    std::mutex lock;
    std::set<std::string, std::less<>> failing;

    Switches()
    {
        const char* env = std::getenv("CORVANE_FAIL");
        std::string_view list = env ? env : "";
        while (!list.empty()) {
            auto comma = list.find(',');
            auto name = list.substr(0, comma);
            if (!name.empty())
                failing.emplace(name);
            list = comma == std::string_view::npos ? std::string_view {} : list.substr(comma + 1);
        }
    }
};

Switches& switches()
{
    static Switches instance;
    return instance;
}

} // namespace

bool should_fail(std::string_view call)
{
    auto& s = switches();
    std::lock_guard guard(s.lock);
    return s.failing.find(call) != s.failing.end();
}

void set_failing(std::string_view call, bool failing)
{
    auto& s = switches();
    std::lock_guard guard(s.lock);
    if (failing)
        s.failing.emplace(call);
    else if (auto found = s.failing.find(call); found != s.failing.end())
        s.failing.erase(found);
}

ScopedFailure::ScopedFailure(std::string_view call)
    : call(call)
{
    set_failing(call, true);
}

ScopedFailure::~ScopedFailure()
{
    set_failing(call, false);
}

} // namespace platform
