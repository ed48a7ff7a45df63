#pragma once
#include <QString>

namespace kova::player::sounds {

// A mono 16-bit PCM WAV file with a sine tone of the given length.
bool writeWav(const QString &path, int milliseconds, int frequency = 440);
// Encodes a WAV file as MP3 with lame; false when lame is missing or fails.
bool encodeMp3(const QString &wavPath, const QString &mp3Path);
// A short MP3 made from a fresh tone.
bool writeMp3(const QString &path, int milliseconds, int frequency = 660);

} // namespace kova::player::sounds
