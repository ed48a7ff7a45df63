#pragma once
#include <QString>

namespace kova::player::sounds
{

// A mono 16-bit PCM WAV file with a sine tone of the given length.
bool writeWav(const QString &path, int milliseconds, int frequency = 440);
// Encodes a WAV file as MP3 with lame; false when lame is missing or fails.
bool encodeMp3(const QString &wavPath, const QString &mp3Path);
// A short MP3 made from a fresh tone.
bool writeMp3(const QString &path, int milliseconds, int frequency = 660);
// A standard MIDI file sounding one note.
bool writeMidi(const QString &path, int milliseconds, int note = 60);

} // namespace kova::player::sounds

#include <QStringList>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << "{";
    for (const QString &s : list)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}
