/*
 * Builds the list of LANGIDs to try, best first, from the user's interface, locale and system
 * languages, then picks the first of them that a resource's language entries hold.
 * PickResourceLanguage rebuilds the list on each call.
 */
#include "resourcelanguage.h"

#include <algorithm>

namespace quillmere::platform {
namespace {

constexpr std::uint16_t kSubNeutral = 0x00;
constexpr std::uint16_t kSubDefault = 0x01;

// A LANGID keeps the primary language in its low 10 bits and the sublanguage above them: primary
// 0x009 with sublanguage 0x01 gives 0x01 << 10 | 0x009 = 0x0409.
constexpr std::uint16_t MakeLangId(std::uint16_t primary, std::uint16_t sublanguage) {
    return static_cast<std::uint16_t>(sublanguage << 10 | primary);
}

constexpr std::uint16_t PrimaryLanguage(std::uint16_t langId) {
    return static_cast<std::uint16_t>(langId & 0x3FF);
}

// A linear search is enough for a list of at most eleven entries. A repeat keeps its first, better
// place.
void Append(std::vector<std::uint16_t>& order, std::uint16_t langId) {
    if (std::find(order.begin(), order.end(), langId) == order.end()) {
        order.push_back(langId);
    }
}

// For 0x0809 this appends 0x0809, then 0x0009 (primary 0x009 with the neutral sublanguage), then
// 0x0409 (with the default sublanguage), each only if it is not yet listed.
void AppendWithSublanguages(std::vector<std::uint16_t>& order, std::uint16_t langId) {
    Append(order, langId);
    Append(order, MakeLangId(PrimaryLanguage(langId), kSubNeutral));
    Append(order, MakeLangId(PrimaryLanguage(langId), kSubDefault));
}

} // namespace

std::vector<std::uint16_t> ResourceLanguageOrder(const UserLanguages& user) {
    // The neutral LANGID 0 comes before every user language.
    std::vector<std::uint16_t> order{0};
    AppendWithSublanguages(order, user.interfaceLanguage);
    AppendWithSublanguages(order, user.locale);
    AppendWithSublanguages(order, user.system);
    Append(order, kLangIdEnglishUs);
    return order;
}

std::optional<std::size_t> PickResourceLanguage(std::span<const std::uint32_t> available,
                                                const UserLanguages& user) {
    if (available.empty()) {
        return std::nullopt;
    }
    for (const std::uint16_t wanted : ResourceLanguageOrder(user)) {
        // The wanted LANGID is widened to 32 bits so that it compares with the whole entry name. A
        // string name never matches.
        const auto found = std::find(available.begin(), available.end(), std::uint32_t{wanted});
        if (found != available.end()) {
            return static_cast<std::size_t>(found - available.begin());
        }
    }
    // None of the wanted languages is present, so the first entry in directory order is taken.
    return 0;
}

} // namespace quillmere::platform
