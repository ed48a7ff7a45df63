/*
 * Reads and writes the manifest, a text file with four header lines followed by one line per page.
 * The header lines are the format head, the options hash, the index hash and the run state. Each
 * page line is 16 hex digits of a content hash, a space and the page's file name. `parseManifest`
 * checks every line and turns any malformed part into an empty Foreign manifest. Entries refer to
 * names by offset and length in the kept bytes, so `bytes` and `storage` must stay with them.
 * `manifestHead` and `appendManifestLine` produce the same format.
 */
#include "details/SiteManifest.h"

#include "details/SiteFolder.h"
#include "details/SiteHash.h"

#include <cstring>

namespace kova::details::site
{

// The name must not be empty, `.` or `..`, or start with the manifest's name, which also covers
// its temporary file. It may not hold a path separator or NUL, so it always names a single entry
// inside the folder.
bool isPageName(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWith(ManifestFile))
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

OldManifest readManifest(const SiteFolder &folder)
{
    bool found = false;
    std::shared_ptr<void> storage;
    QByteArray bytes = folder.read(ManifestFile, &found, &storage);
    if (!found)
        return OldManifest();
    return parseManifest(std::move(bytes), std::move(storage));
}

OldManifest parseManifest(QByteArray bytes, std::shared_ptr<void> storage)
{
    OldManifest m;
    m.bytes = std::move(bytes);
    m.storage = std::move(storage);
    m.state = OldManifest::State::Foreign;
    // A manifest that cannot be read whole lists nothing: nothing is removed
    // on its word.
    auto foreign = [&m] {
        m.entries.clear();
        return m;
    };
    m.fileSize = m.bytes.size();
    const QByteArray &b = m.bytes;
    qsizetype pos = 0;
    bool whole = true; // the last line read ended in a line break
    // Yields the next line without its `\n` and moves `pos` past it. `whole` records whether a
    // `\n` ended the line, since the last line may lack one.
    auto nextLine = [&](QByteArrayView *line) {
        if (pos >= b.size())
            return false;
        qsizetype end = b.indexOf('\n', pos);
        whole = end >= 0;
        if (end < 0)
            end = b.size();
        *line = QByteArrayView(b.constData() + pos, end - pos);
        pos = end + 1;
        return true;
    };
    QByteArrayView head, options, index, state;
    if (!nextLine(&head) || (head != ManifestHead && head != OlderManifestHead) || !nextLine(&options) ||
        !options.startsWith("options ") || !nextLine(&index) || !index.startsWith("index ") ||
        !nextLine(&state) || (state != Complete && state != UnderWay && state != Unfinished))
        return foreign();
    const bool finished = state == Complete;
    // Byte offsets in the file of the state line and of the index's hex digits, which start past
    // "index ".
    m.stateAt = state.data() - b.constData();
    m.indexAt = index.data() + 6 - b.constData();
    // Lines may be added in place only for the current head, a state as long as UnderWay, and a
    // state line that ends in `\n`.
    m.inPlace = head == ManifestHead && state.size() == qsizetype(sizeof(UnderWay) - 1) && whole;
    bool ok = false;
    bool indexOk = false;
    ok = parseHex(options.sliced(8), &m.options);
    indexOk = parseHex(index.sliced(6), &m.indexInputs);
    if (!ok || !indexOk)
        return foreign();
    m.entries.reserve(size_t(b.size() / 40) + 1);
    const qsizetype linesAt = pos;
    QByteArrayView line;
    while (nextLine(&line)) {
        // A run that was stopped while it added a line may have left a
        // piece of it: not a name it made.
        if (!whole && !finished) {
            // A cut-off last line of an unfinished run is dropped from the kept bytes. In a
            // Complete manifest such a line is checked like any other line.
            m.bytes.truncate(line.data() - b.constData());
            break;
        }
        // A line must be at least 18 bytes: 16 hex digits, a space and a name of one byte or more,
        // for example "00000000000000ff index.html".
        if (line.size() < 18 || line.at(16) != ' ')
            return foreign();
        quint64 content = 0;
        const QByteArrayView name = line.sliced(17);
        if (!parseHex(line.first(16), &content) || !isPageName(name))
            return foreign();
        m.entries.push_back({nameHash(name), content, int(name.data() - b.constData()), int(name.size())});
    }
    // A finished run writes its lines in this order already.
    auto byName = [](const OldManifest::Entry &a, const OldManifest::Entry &c) { return a.name < c.name; };
    if (!std::is_sorted(m.entries.begin(), m.entries.end(), byName))
        std::sort(m.entries.begin(), m.entries.end(), byName);
    m.state = head == OlderManifestHead ? OldManifest::State::Older
              : finished                ? OldManifest::State::Complete
                                        : OldManifest::State::Unfinished;
    // Lines are added after the last one only where it ends as it should.
    m.inPlace = m.inPlace && m.bytes.size() == m.fileSize && m.bytes.endsWith('\n');
    // The final `\n` lets appended lines start on a line of their own. `inPlace` was settled
    // before this, so it stays false when the file itself lacked the `\n`.
    if (!m.bytes.endsWith('\n'))
        m.bytes.append('\n');
    // `pos` can run one past the end when the state line had no line break, so `linesAt` is capped
    // at the size.
    m.linesAt = std::min(linesAt, m.bytes.size());
    return m;
}

QByteArray manifestHead(quint64 options, quint64 indexInputs, const char *state)
{
    return QByteArray(ManifestHead) + "\noptions " + hex(options) + "\nindex " + hex(indexInputs) + '\n' +
           state + '\n';
}

// Writes straight into the space grown on `out`: 18 bytes plus the name and suffix in all. The hex
// digits are filled from the lowest nibble backwards, so content 0xff gives fourteen zeros and
// then "ff", followed by the space, the name, the suffix and `\n`.
void appendManifestLine(QByteArray &out, quint64 content, QByteArrayView name, QByteArrayView suffix)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype at = out.size();
    out.resize(at + 18 + name.size() + suffix.size());
    char *line = out.data() + at;
    for (int i = 15; i >= 0; --i, content >>= 4)
        line[i] = digits[content & 15];
    line[16] = ' ';
    std::memcpy(line + 17, name.data(), size_t(name.size()));
    if (!suffix.isEmpty())
        std::memcpy(line + 17 + name.size(), suffix.data(), size_t(suffix.size()));
    line[17 + name.size() + suffix.size()] = '\n';
}

} // namespace kova::details::site
