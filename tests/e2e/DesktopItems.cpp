/*
 * Looks up windows by walking the JUCE desktop's top-level components afresh on each call, so no
 * state is kept between calls. Reading, closing and choosing from a menu all rest on
 * openMenuItems(), whose empty list stands for "no menu open".
 */
#include "DesktopItems.h"

#include "ScenarioSupport.h"
#include "support/MessagePump.h"

namespace veltrane::testing
{
ui::LinkAccountModal* openLinkDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
            if (auto* dialog = dynamic_cast<ui::LinkAccountModal*>(window->getContentComponent()))
                return dialog;
    return nullptr;
}

// The handlers belong to the menu's components, so don't keep these pointers once messages are
// pumped and the menu may close.
std::vector<juce::AccessibilityHandler*> openMenuItems()
{
    std::vector<juce::AccessibilityHandler*> items;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent(i);
        // Skipping hidden windows lets a menu that has left the screen count as closed.
        if (window == nullptr || ! window->isVisible() || dynamic_cast<juce::DialogWindow*>(window) != nullptr)
            continue;
        for (auto* child : window->getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getRole() == juce::AccessibilityRole::menuItem)
                    items.push_back(handler);
    }
    return items;
}

juce::StringArray openMenuTexts()
{
    juce::StringArray texts;
    for (auto* item : openMenuItems())
        texts.add(item->getTitle());
    return texts;
}

bool closeMenu()
{
    juce::PopupMenu::dismissAllActiveMenus();
    return pumpMessagesUntil([] { return openMenuItems().empty(); }, ceilingMs);
}

bool chooseMenuItem(const juce::String& itemText)
{
    for (auto* item : openMenuItems())
        if (item->getTitle() == itemText)
        {
            const bool pressed = item->getActions().invoke(juce::AccessibilityActionType::press);
            // A refused press returns false without waiting. After the pump the remaining handlers
            // may be dangling, so the loop must end here, even if another item has the same text.
            return pressed && pumpMessagesUntil([] { return openMenuItems().empty(); }, ceilingMs);
        }
    return false;
}
} // namespace veltrane::testing
