#pragma once

namespace veltrane::testing
{
// Presses and releases Ctrl+S on the X display the framework uses, through the X test extension, as a keyboard
// would: the key goes to whichever window has the X input focus. False when there is no such display.
bool pressCtrlS();
} // namespace veltrane::testing
