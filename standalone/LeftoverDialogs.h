#pragma once

namespace veltrane
{
// Deletes every dialog window still on the desktop. A quit can be granted just before a dialog opens (a menu choice
// already on its way), and the audio settings dialog watches the main window's device manager: it has to go before
// that window does, not later with the framework's modal bookkeeping.
void deleteLeftoverDialogs();
} // namespace veltrane
