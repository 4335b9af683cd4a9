#pragma once

// The windows the scenario finds on its private screen: the account-link window, and the items of an open pop-up
// menu as an accessibility client sees and presses them.

#include "dialogs/LinkAccountModal.h"

#include <JuceHeader.h>

#include <vector>

namespace veltrane::testing
{
// The dialog of the open account-link window, or null.
ui::LinkAccountModal* openLinkDialog();

std::vector<juce::AccessibilityHandler*> openMenuItems();
juce::StringArray openMenuTexts();
// Dismisses the open menu without a choice, as a click elsewhere does; false when it stayed open.
bool closeMenu();
// Presses the open menu's item of that text, as a screen reader would, and waits until the menu is gone.
bool chooseMenuItem(const juce::String& itemText);
} // namespace veltrane::testing
