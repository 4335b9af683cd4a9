// libFuzzer target for the model reader: tests/nam/run_fuzzer.sh builds it with clang and runs it over the
// example models.

#include "NamFuzzInput.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("nam-fuzz-" + std::to_string(::getpid()) + ".nam");
    nam_test::runFuzzCase(scratch, data, size);
    return 0;
}
