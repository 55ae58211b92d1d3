#pragma once

// Synthetic clips for the window's tests, made with the installed ffmpeg.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <set>
#include <string>

namespace quillmere::fitwindow::testing {

// Makes `path` from ffmpeg's lavfi sources: `seconds` of noisy test picture
// at `size` and 30 fps, with a 48 kHz sine in AAC. True when ffmpeg made it.
inline bool MakeClip(const QString& path, const QString& size, int seconds) {
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {"-v",       "error",
         "-nostdin", "-y",
         "-f",       "lavfi",
         "-i",       QStringLiteral("testsrc2=size=%1:rate=30,noise=alls=20:allf=t").arg(size),
         "-f",       "lavfi",
         "-i",       "sine=frequency=330:sample_rate=48000",
         "-t",       QString::number(seconds),
         "-c:v",     "libx264",
         "-preset",  "ultrafast",
         "-qp",      "12",
         "-c:a",     "aac",
         "-b:a",     "128k",
         path});
    return ffmpeg.waitForFinished(300'000) && ffmpeg.exitCode() == 0;
}

// Every name in `folder`, hidden ones included.
inline std::set<std::string> Listing(const QString& folder) {
    std::set<std::string> names;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        names.insert(name.toStdString());
    }
    return names;
}

} // namespace quillmere::fitwindow::testing
