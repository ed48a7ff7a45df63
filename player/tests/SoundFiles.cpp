#include "player/tests/SoundFiles.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>

namespace kova::player::sounds
{

namespace
{
void put32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}
void put16(QByteArray &b, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
} // namespace

bool writeWav(const QString &path, int milliseconds, int frequency)
{
    const quint32 rate = 8000;
    const quint32 samples = rate * quint32(milliseconds) / 1000;
    QByteArray data;
    for (quint32 i = 0; i < samples; ++i) {
        const double v = std::sin(2.0 * M_PI * frequency * i / rate) * 12000.0;
        put16(data, quint16(qint16(v)));
    }
    QByteArray wav("RIFF");
    put32(wav, 36 + quint32(data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, 1); // mono
    put32(wav, rate);
    put32(wav, rate * 2); // bytes per second
    put16(wav, 2);        // block align
    put16(wav, 16);       // bits per sample
    wav += "data";
    put32(wav, quint32(data.size()));
    wav += data;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

bool encodeMp3(const QString &wavPath, const QString &mp3Path)
{
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), wavPath, mp3Path});
    if (!lame.waitForStarted() || !lame.waitForFinished(60000))
        return false;
    return lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0 && QFile(mp3Path).size() > 0;
}

bool writeMp3(const QString &path, int milliseconds, int frequency)
{
    const QString wav = path + QStringLiteral(".src.wav");
    const bool ok = writeWav(wav, milliseconds, frequency) && encodeMp3(wav, path);
    QFile::remove(wav);
    return ok;
}

} // namespace kova::player::sounds

namespace kova::player::sounds
{

bool writeMidi(const QString &path, int milliseconds, int note)
{
    // A format-0 standard MIDI file: 480 ticks a beat at 120 beats a minute (one tick ~1 ms), a
    // piano sounding one note for the given time.
    auto be32 = [](QByteArray &b, quint32 v) {
        char raw[4];
        qToBigEndian(v, raw);
        b.append(raw, 4);
    };
    auto varLen = [](QByteArray &b, quint32 v) {
        QByteArray out(1, char(v & 0x7f));
        while (v >>= 7)
            out.prepend(char(0x80 | (v & 0x7f)));
        b += out;
    };
    QByteArray track;
    track += QByteArray::fromHex("00ff5103079ca1"); // tempo: 500000 us a beat
    track += QByteArray::fromHex("00c000");         // program 0, piano
    track += QByteArray::fromHex("0090");           // note on, channel 0
    track += char(note);
    track += char(100);
    varLen(track, quint32(milliseconds * 480 / 500));
    track += char(0x80); // note off
    track += char(note);
    track += char(0);
    track += QByteArray::fromHex("00ff2f00"); // end of track
    QByteArray midi("MThd");
    be32(midi, 6);
    midi += QByteArray::fromHex("0000000101e0"); // format 0, one track, 480 ticks a beat
    midi += "MTrk";
    be32(midi, quint32(track.size()));
    midi += track;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(midi) == midi.size();
}

} // namespace kova::player::sounds
