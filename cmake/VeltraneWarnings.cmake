# Warning flags for our own sources only; JUCE's module sources build without them.
add_library(veltrane_warnings INTERFACE)
target_compile_options(veltrane_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
