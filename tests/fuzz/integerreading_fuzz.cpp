// Any bytes: ReadInteger must neither crash nor disagree with the decimal
// text of what it read.
#include "integerreading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> value = quillmere::ReadInteger(text);
    if (value && quillmere::ReadInteger(std::to_string(*value)) != value) {
        std::abort();
    }
    return 0;
}
