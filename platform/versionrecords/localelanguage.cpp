/*
 * Turns POSIX locale names into Windows LANGIDs by searching a fixed table of names, and builds a
 * process's interface, locale and system languages from the locale environment variables.
 * LangIdForLocaleName splits a name into base and modifier and tries an exact row, then the
 * language's first row; UserLanguagesFrom picks which variable names each category and resolves
 * both names through it, letting one category fill in for the other. UserLanguagesOfProcess runs
 * that once against the real environment and keeps the result for later calls.
 */
#include "localelanguage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string>

#ifndef _WIN32
#include <locale.h>
#endif

namespace quillmere::platform {
namespace {

// One table row; the same LANGID may appear under more than one name.
struct LocaleLangId {
    std::string_view name; // language, language_TERRITORY, or either with @modifier
    std::uint16_t langId;
};

// The locales Windows knows by LANGID, in the POSIX spelling. The first row
// of each language is its default territory.
constexpr std::array kLocales = std::to_array<LocaleLangId>({
    {"af_ZA", 0x0436},          {"am_ET", 0x045E},       {"ar_SA", 0x0401},
    {"ar_IQ", 0x0801},          {"ar_EG", 0x0C01},       {"ar_LY", 0x1001},
    {"ar_DZ", 0x1401},          {"ar_MA", 0x1801},       {"ar_TN", 0x1C01},
    {"ar_OM", 0x2001},          {"ar_YE", 0x2401},       {"ar_SY", 0x2801},
    {"ar_JO", 0x2C01},          {"ar_LB", 0x3001},       {"ar_KW", 0x3401},
    {"ar_AE", 0x3801},          {"ar_BH", 0x3C01},       {"ar_QA", 0x4001},
    {"arn_CL", 0x047A},         {"as_IN", 0x044D},       {"az_AZ", 0x042C},
    {"az_AZ@cyrillic", 0x082C}, {"ba_RU", 0x046D},       {"be_BY", 0x0423},
    {"bg_BG", 0x0402},          {"bn_IN", 0x0445},       {"bn_BD", 0x0845},
    {"bo_CN", 0x0451},          {"br_FR", 0x047E},       {"bs_BA", 0x141A},
    {"bs_BA@cyrillic", 0x201A}, {"ca_ES", 0x0403},       {"ca_ES@valencia", 0x0803},
    {"chr_US", 0x045C},         {"co_FR", 0x0483},       {"cs_CZ", 0x0405},
    {"cy_GB", 0x0452},          {"da_DK", 0x0406},       {"de_DE", 0x0407},
    {"de_CH", 0x0807},          {"de_AT", 0x0C07},       {"de_LU", 0x1007},
    {"de_LI", 0x1407},          {"dsb_DE", 0x082E},      {"dv_MV", 0x0465},
    {"el_GR", 0x0408},          {"en_US", 0x0409},       {"en_GB", 0x0809},
    {"en_AU", 0x0C09},          {"en_CA", 0x1009},       {"en_NZ", 0x1409},
    {"en_IE", 0x1809},          {"en_ZA", 0x1C09},       {"en_JM", 0x2009},
    {"en_BZ", 0x2809},          {"en_TT", 0x2C09},       {"en_ZW", 0x3009},
    {"en_PH", 0x3409},          {"en_IN", 0x4009},       {"en_MY", 0x4409},
    {"en_SG", 0x4809},          {"es_ES", 0x0C0A},       {"es_MX", 0x080A},
    {"es_GT", 0x100A},          {"es_CR", 0x140A},       {"es_PA", 0x180A},
    {"es_DO", 0x1C0A},          {"es_VE", 0x200A},       {"es_CO", 0x240A},
    {"es_PE", 0x280A},          {"es_AR", 0x2C0A},       {"es_EC", 0x300A},
    {"es_CL", 0x340A},          {"es_UY", 0x380A},       {"es_PY", 0x3C0A},
    {"es_BO", 0x400A},          {"es_SV", 0x440A},       {"es_HN", 0x480A},
    {"es_NI", 0x4C0A},          {"es_PR", 0x500A},       {"es_US", 0x540A},
    {"et_EE", 0x0425},          {"eu_ES", 0x042D},       {"fa_IR", 0x0429},
    {"ff_SN", 0x0867},          {"fi_FI", 0x040B},       {"fil_PH", 0x0464},
    {"fo_FO", 0x0438},          {"fr_FR", 0x040C},       {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C},          {"fr_CH", 0x100C},       {"fr_LU", 0x140C},
    {"fr_MC", 0x180C},          {"fy_NL", 0x0462},       {"ga_IE", 0x083C},
    {"gd_GB", 0x0491},          {"gl_ES", 0x0456},       {"gsw_FR", 0x0484},
    {"gu_IN", 0x0447},          {"ha_NG", 0x0468},       {"haw_US", 0x0475},
    {"he_IL", 0x040D},          {"hi_IN", 0x0439},       {"hr_HR", 0x041A},
    {"hr_BA", 0x101A},          {"hsb_DE", 0x042E},      {"hu_HU", 0x040E},
    {"hy_AM", 0x042B},          {"id_ID", 0x0421},       {"ig_NG", 0x0470},
    {"ii_CN", 0x0478},          {"is_IS", 0x040F},       {"it_IT", 0x0410},
    {"it_CH", 0x0810},          {"iu_CA", 0x085D},       {"ja_JP", 0x0411},
    {"ka_GE", 0x0437},          {"kk_KZ", 0x043F},       {"kl_GL", 0x046F},
    {"km_KH", 0x0453},          {"kn_IN", 0x044B},       {"ko_KR", 0x0412},
    {"kok_IN", 0x0457},         {"ks_IN", 0x0860},       {"ku_IQ", 0x0492},
    {"ky_KG", 0x0440},          {"lb_LU", 0x046E},       {"lo_LA", 0x0454},
    {"lt_LT", 0x0427},          {"lv_LV", 0x0426},       {"mi_NZ", 0x0481},
    {"mk_MK", 0x042F},          {"ml_IN", 0x044C},       {"mn_MN", 0x0450},
    {"mn_CN", 0x0850},          {"moh_CA", 0x047C},      {"mr_IN", 0x044E},
    {"ms_MY", 0x043E},          {"ms_BN", 0x083E},       {"mt_MT", 0x043A},
    {"my_MM", 0x0455},          {"nb_NO", 0x0414},       {"ne_NP", 0x0461},
    {"ne_IN", 0x0861},          {"nl_NL", 0x0413},       {"nl_BE", 0x0813},
    {"nn_NO", 0x0814},          {"no_NO", 0x0414},       {"nso_ZA", 0x046C},
    {"oc_FR", 0x0482},          {"or_IN", 0x0448},       {"pa_IN", 0x0446},
    {"pa_PK", 0x0846},          {"pl_PL", 0x0415},       {"prs_AF", 0x048C},
    {"ps_AF", 0x0463},          {"pt_BR", 0x0416},       {"pt_PT", 0x0816},
    {"quz_BO", 0x046B},         {"quz_EC", 0x086B},      {"quz_PE", 0x0C6B},
    {"rm_CH", 0x0417},          {"ro_RO", 0x0418},       {"ro_MD", 0x0818},
    {"ru_RU", 0x0419},          {"ru_MD", 0x0819},       {"rw_RW", 0x0487},
    {"sa_IN", 0x044F},          {"sah_RU", 0x0485},      {"sd_PK", 0x0859},
    {"se_NO", 0x043B},          {"se_SE", 0x083B},       {"se_FI", 0x0C3B},
    {"si_LK", 0x045B},          {"sk_SK", 0x041B},       {"sl_SI", 0x0424},
    {"sq_AL", 0x041C},          {"sr_RS", 0x281A},       {"sr_RS@latin", 0x241A},
    {"sr_ME", 0x301A},          {"sr_ME@latin", 0x2C1A}, {"sr_BA", 0x1C1A},
    {"st_ZA", 0x0430},          {"sv_SE", 0x041D},       {"sv_FI", 0x081D},
    {"sw_KE", 0x0441},          {"syr_SY", 0x045A},      {"ta_IN", 0x0449},
    {"ta_LK", 0x0849},          {"te_IN", 0x044A},       {"tg_TJ", 0x0428},
    {"th_TH", 0x041E},          {"ti_ET", 0x0473},       {"ti_ER", 0x0873},
    {"tk_TM", 0x0442},          {"tn_ZA", 0x0432},       {"tn_BW", 0x0832},
    {"tr_TR", 0x041F},          {"ts_ZA", 0x0431},       {"tt_RU", 0x0444},
    {"tzm_DZ", 0x085F},         {"ug_CN", 0x0480},       {"uk_UA", 0x0422},
    {"ur_PK", 0x0420},          {"ur_IN", 0x0820},       {"uz_UZ", 0x0443},
    {"uz_UZ@cyrillic", 0x0843}, {"ve_ZA", 0x0433},       {"vi_VN", 0x042A},
    {"wo_SN", 0x0488},          {"xh_ZA", 0x0434},       {"yo_NG", 0x046A},
    {"zh_CN", 0x0804},          {"zh_TW", 0x0404},       {"zh_HK", 0x0C04},
    {"zh_SG", 0x1004},          {"zh_MO", 0x1404},       {"zu_ZA", 0x0435},
});

// Exact, case-sensitive match on the whole name, modifier included; the table is searched linearly
// and the first equal row is taken.
std::optional<std::uint16_t> Find(std::string_view name) {
    const auto* row = std::find_if(kLocales.begin(), kLocales.end(),
                                   [&](const LocaleLangId& entry) { return entry.name == name; });
    return row == kLocales.end() ? std::nullopt : std::optional(row->langId);
}

// The default territory's row: the first whose language part is `language`.
std::optional<std::uint16_t> FindLanguage(std::string_view language) {
    // A row's language part runs up to its '_', so "az_AZ@cyrillic" counts as "az". Table order
    // decides the result: for "es" the first es row, es_ES, is taken, and for "az" the plain row
    // comes before the Cyrillic one.
    const auto* row = std::find_if(kLocales.begin(), kLocales.end(), [&](const LocaleLangId& e) {
        return e.name.substr(0, e.name.find('_')) == language;
    });
    return row == kLocales.end() ? std::nullopt : std::optional(row->langId);
}

// The first set and non-empty variable of `names`.
std::string_view Category(const EnvironmentLookup& environment,
                          std::initializer_list<const char*> names) {
    // Names are tried in the order given, so the first one set wins; an empty value counts as
    // unset. The returned view points into the lookup's storage and is used before
    // UserLanguagesFrom returns.
    for (const char* name : names) {
        const char* value = environment(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

} // namespace

// Example: for "sr_RS.UTF-8@latin" the modifier is "@latin" and the base stops at the '.', giving
// "sr_RS", so "sr_RS@latin" is looked up first. For "de_BE" no row matches, so the first de row,
// de_DE, gives the result.
std::optional<std::uint16_t> LangIdForLocaleName(std::string_view name) {
    const std::size_t modifierAt = name.find('@');
    const std::string_view modifier =
        modifierAt == std::string_view::npos ? std::string_view() : name.substr(modifierAt);
    // The base ends at whichever comes first, the codeset's '.' or the '@'; npos from a missing
    // '.' loses to the min.
    const std::string_view base = name.substr(0, std::min(name.find('.'), modifierAt));
    // An empty base, as in "" or ".UTF-8", is treated like "C".
    if (base.empty() || base == "C" || base == "POSIX") {
        return kLangIdEnglishUs;
    }
    const std::string_view language = base.substr(0, base.find('_'));
    // A modifier is tried only together with the base; a modifier the table lacks falls back to
    // the base without it, and "ca@valencia" ends at the first ca row.
    if (!modifier.empty()) {
        if (const auto found = Find(std::string(base) + std::string(modifier))) {
            return found;
        }
    }
    if (const auto found = Find(base)) {
        return found;
    }
    return FindLanguage(language);
}

// A category with no usable name does not count as English here; it borrows the other category's
// language.
UserLanguages UserLanguagesFrom(const EnvironmentLookup& environment, bool localeExists) {
    UserLanguages languages;
    // With no installed locale every field keeps its English (United States) default.
    if (!localeExists) {
        return languages;
    }
    // LC_ALL comes first in both lists, so when it is set it names both categories.
    const std::string_view messages = Category(environment, {"LC_ALL", "LC_MESSAGES", "LANG"});
    const std::string_view ctype = Category(environment, {"LC_ALL", "LC_CTYPE", "LANG"});
    // "C" names no language of its own: the other category's stands in.
    const auto named = [](std::string_view name) -> std::optional<std::uint16_t> {
        // Unlike LangIdForLocaleName, "C" and "POSIX" give no language here, so they can take the
        // other category's.
        const std::string_view base = name.substr(0, name.find_first_of(".@"));
        if (base.empty() || base == "C" || base == "POSIX") {
            return std::nullopt;
        }
        return LangIdForLocaleName(name);
    };
    // Example: LANG=de_DE.UTF-8 with LC_MESSAGES=C leaves ui empty and gives locale the de_DE row,
    // 0x0407; the interface language then follows the locale. With neither name known both become
    // English (United States).
    const std::optional<std::uint16_t> ui = named(messages);
    const std::optional<std::uint16_t> locale = named(ctype);
    languages.locale = locale.value_or(ui.value_or(kLangIdEnglishUs));
    languages.interfaceLanguage = ui.value_or(languages.locale);
    languages.system = languages.locale;
    return languages;
}

// The function-local static is initialised once, and C++ makes that initialisation thread-safe, so
// every later call returns the first result even if the environment changes.
UserLanguages UserLanguagesOfProcess() {
    // Read once, as Windows fixes a process's languages when it starts.
    static const UserLanguages languages = [] {
        // getenv returns null for an unset variable, as EnvironmentLookup expects.
        const EnvironmentLookup environment = [](const char* name) { return std::getenv(name); };
#ifdef _WIN32
        return UserLanguagesFrom(environment);
#else
        // The C library's verdict on the environment's names, without
        // touching the process's own locale.
        const locale_t probe = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        // Only the verdict is kept, so the probe is freed at once.
        if (probe != static_cast<locale_t>(nullptr)) {
            freelocale(probe);
        }
        return UserLanguagesFrom(environment, probe != static_cast<locale_t>(nullptr));
#endif
    }();
    return languages;
}

} // namespace quillmere::platform
