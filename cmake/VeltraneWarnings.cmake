# Warning flags for our own sources only; JUCE's module sources build without them.
set(VELTRANE_WARNING_FLAGS
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
add_library(veltrane_warnings INTERFACE)
target_compile_options(veltrane_warnings INTERFACE ${VELTRANE_WARNING_FLAGS})
