/*
 * Lists the world corpus's clips and makes the corpus when needed. WorldClips hands out one static
 * table, WorldKind trims a clip's name for grouping, and HaveWorldCorpus checks only the files the
 * caller's predicate picks, running the corpus script once if any of them is missing.
 */
#include "worldcorpus.h"

#include "childprocess.h"

#include <algorithm>
#include <cstdio>

namespace quillmere::bench {

namespace fs = std::filesystem;
using budget::Container;

const std::vector<WorldClip>& WorldClips() {
    // A function-local static: built on the first call, so every caller gets a reference to the
    // same table.
    static const std::vector<WorldClip> clips{
        {"world-phone", "phone clip.mp4", {Container::Mp4}},
        {"world-phone-remux", "phone remux.mkv", {Container::Mkv}},
        {"world-screen", "-screen recording.mkv", {Container::Mkv, Container::Mp4}},
        {"world-rip", "rip 853x480.avi", {Container::Mp4}},
        {"world-hdr", "hdr hlg 5.1.mkv", {Container::Webm, Container::Mp4}},
        {"world-dvd", "dvd title 1.vob", {Container::Mkv, Container::Mp4}},
        {"world-browser", "browser recording.webm", {Container::Webm, Container::Mp4}},
        {"world-broadcast", "broadcast cut.ts", {Container::MpegTs, Container::Mkv}},
        {"world-languages",
         "Zwei Sprachen – Straße.mkv",
         {Container::Mkv, Container::Mp4, Container::Webm}},
        {"world-cover", "song with cover.mp4", {Container::Mp4}},
        {"world-edit-list", "edit list.mov", {Container::Mp4}},
    };
    return clips;
}

std::string_view WorldKind(const WorldClip& clip) {
    constexpr std::string_view prefix = "world-";
    // E.g. "world-phone" gives "phone"; a name without the prefix comes back whole.
    return clip.name.starts_with(prefix) ? clip.name.substr(prefix.size()) : clip.name;
}

bool HaveWorldCorpus(const fs::path& folder, const std::function<bool(const WorldClip&)>& wanted,
                     std::string& error) {
    const std::vector<WorldClip>& clips = WorldClips();
    // True when no wanted clip's file is missing, so a predicate that picks nothing never runs the
    // script.
    const bool whole = std::none_of(clips.begin(), clips.end(), [&](const WorldClip& clip) {
        return wanted(clip) && !fs::exists(folder / clip.file);
    });
    if (whole) {
        return true;
    }
    std::printf("-- making the world corpus in %s\n", folder.c_str());
    std::fflush(stdout);
    // The files are not checked again afterwards: success rests on the script's exit status alone.
    const platform::ChildRun made =
        platform::RunToEnd({QUILLMERE_WORLD_CORPUS_SCRIPT, folder.string()});
    if (!made.exit.Succeeded()) {
        // The script's stderr if it started, otherwise the reason it could not start.
        error = "make-world-corpus: " + (made.started ? made.err : made.startError);
        return false;
    }
    return true;
}

} // namespace quillmere::bench
