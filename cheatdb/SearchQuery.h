#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace kova::cheatdb
{

// A search text read by the query rules:
//   words match whole words, without regard to case or accents;
//   every word must occur in the item, in any of its four texts, any order;
//   word* matches every word that begins so;
//   "two words" matches the words next to each other, in that order;
//   -word (or -"two words") leaves out the items that hold it.
// Characters other than letters and digits separate words, so "1-up" is
// read as the phrase "1 up". The query handed to the engine is built here
// from the words alone; the user's text never reaches it as syntax.
struct TextQuery {
    struct Term {
        QStringList words; // one word, or the words of a phrase
        bool prefix = false;
        bool exclude = false;
    };
    QList<Term> terms;
    // Why the text cannot be searched, for the user; empty when it can (or
    // when it holds no word at all, see isEmpty).
    QString error;

    bool isEmpty() const { return terms.isEmpty() && error.isEmpty(); }
    bool isValid() const { return error.isEmpty() && !terms.isEmpty(); }
    // The engine's query: every word quoted, so no word is read as syntax.
    QString engineQuery() const;
};

TextQuery ParseTextQuery(const QString &text);

// The longest search text taken, and the most terms.
constexpr int MaxQueryLength = 500;
constexpr int MaxQueryTerms = 16;

} // namespace kova::cheatdb
