#include "HelpHook.h"

namespace lumetra {

namespace {
std::function<void(int)>& handler()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void setHelpHandler(std::function<void(int context)> h)
{
    handler() = std::move(h);
}

void showHelp(int context)
{
    // A copy: the handler may replace itself while it runs.
    const std::function<void(int)> h = handler();
    if (h)
        h(context);
}

} // namespace lumetra
