#include "standalone/LeftoverDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{
namespace
{
juce::DialogWindow* findDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
            return dialog;
    return nullptr;
}
} // namespace

void deleteLeftoverDialogs()
{
    // The modal manager watches the dialogs it owns and lets go of one that is deleted under it.
    while (auto* dialog = findDialog())
        delete dialog;
}
} // namespace veltrane
