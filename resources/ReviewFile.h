#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace kova
{
class INIFunctions;
}

namespace kova::resources
{

// One game's review: the keys of its section in the review file.
struct Review {
    QString Company;
    QString OverallRate;
    QString Graphics;
    QString Sound;
    QString Gameplay;
    QString Control;
    QString Highs;
    QString Lows;
    QString FinalVerdict;
    std::array<QString, 5> ReviewLine;

    // The keys in the order they are written, with their values.
    QList<std::pair<QString, QString>> keyValues() const;
    // The five review lines as paragraphs: each pair joined by two CR LF.
    QString reviewText() const;
};

// The systems: the key names of the third section of the catalogue, as many
// as the section "Reviews" has keys.
QStringList reviewSystems(INIFunctions &ini, const QString &catalogue);

// Review file of a system: the reviews folder + the value of its key in
// "Reviews"; empty when the catalogue names none, and when the value leaves
// the reviews folder (absolute, or climbing out with ".."): then *why says so.
QString reviewFileFor(INIFunctions &ini, const QString &catalogue, const QString &reviewsFolder,
                      const QString &system, QString *why = nullptr);

// Names of all sections of an INI file, in file order.
QStringList sectionNames(INIFunctions &ini, const QString &file);

// Sorted without regard to case, as the game and company lists show them.
QStringList sortedWithoutCase(QStringList names);

Review readReview(INIFunctions &ini, const QString &file, const QString &game);

// Writes all keys of the review, in order, through the library's current
// file. False when a value did not reach the file (read back to check).
bool writeReview(INIFunctions &ini, const QString &file, const QString &game, const Review &review);

// Shared by the review and company writers: writes the pairs in order into
// the section and checks that each one reads back.
bool writeKeys(INIFunctions &ini, const QString &file, const QString &section,
               const QList<std::pair<QString, QString>> &keyValues);

} // namespace kova::resources
