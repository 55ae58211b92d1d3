/*
 * Gives each ReadError a short English phrase for messages.
 */
#include "readerror.h"

namespace quillmere::platform {

std::string_view ToString(ReadError error) {
    switch (error) {
    case ReadError::OffsetPastEnd:
        return "offset past the end";
    case ReadError::TooShort:
        return "data too short";
    case ReadError::SizeOverflow:
        return "size overflows";
    case ReadError::BadHeader:
        return "bad header";
    case ReadError::Malformed:
        return "malformed";
    case ReadError::TooLarge:
        return "too large";
    case ReadError::NotFound:
        return "not found";
    case ReadError::Unreadable:
        return "unreadable";
    }
    // An enum class can hold any value of its underlying type, so a value cast in from an integer
    // that names no enumerator falls out of the switch to here.
    return "unknown error";
}

} // namespace quillmere::platform
