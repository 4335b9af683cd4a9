/*
 * Walks the registered links on a timer and lets each show its waiting change. Showing one can run
 * code that adds or removes links, so removal during a walk only blanks the slot, and the
 * outermost walk closes the gaps at its end.
 */
#include "editor/ParameterLinkPump.h"

#include "editor/ParameterLink.h"

#include <algorithm>

namespace veltrane
{
ParameterLinkPump::ParameterLinkPump() { startTimer(intervalMs); }

ParameterLinkPump::~ParameterLinkPump() { stopTimer(); }

void ParameterLinkPump::add(ParameterLink& link) { links.push_back(&link); }

void ParameterLinkPump::remove(ParameterLink& link)
{
    const auto it = std::find(links.begin(), links.end(), &link);
    if (it == links.end())
        return;
    // Erasing now would shift later links down and make the walk skip one.
    if (walking > 0)
    {
        *it = nullptr;
        holes = true;
    }
    else
    {
        links.erase(it);
    }
}

void ParameterLinkPump::showPendingChanges()
{
    ++walking;
    // The count is taken once, so links added during the walk are left for the next one.
    const auto count = links.size();
    for (std::size_t i = 0; i < count && i < links.size(); ++i)
        if (auto* link = links[i])
            link->showPendingChange();
    // Walks can nest; an inner one must not compact the list under the outer one.
    if (--walking == 0 && holes)
    {
        links.erase(std::remove(links.begin(), links.end(), nullptr), links.end());
        holes = false;
    }
}

std::size_t ParameterLinkPump::linkCount() const
{
    return std::size_t(std::count_if(links.begin(), links.end(), [](auto* l) { return l != nullptr; }));
}

void ParameterLinkPump::timerCallback() { showPendingChanges(); }
} // namespace veltrane
