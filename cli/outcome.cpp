#include "outcome.h"

#include <array>

namespace quillmere::cli {
namespace {

constexpr std::array<ExitStatusEntry, 5> kExitStatuses{{
    {Outcome::Answered, 0, "an answer was printed"},
    {Outcome::NoAnswer, 1, "\"not possible\" or nothing fits"},
    {Outcome::Refused, 2, "an argument was refused"},
    {Outcome::PresetFileBad, 3, "the named-targets file is unreadable or invalid"},
    {Outcome::InternalFailure, 70, "a fault of the program itself, worth reporting"},
}};

} // namespace

std::span<const ExitStatusEntry> ExitStatuses() {
    return kExitStatuses;
}

int ExitStatusOf(Outcome outcome) {
    for (const ExitStatusEntry& entry : kExitStatuses) {
        if (entry.outcome == outcome) {
            return entry.status;
        }
    }
    return kExitStatuses.back().status;
}

} // namespace quillmere::cli
