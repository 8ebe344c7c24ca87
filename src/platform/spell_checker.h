#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

// One language's spelling dictionary, with the user's own additions.
class ISpellChecker {
public:
    virtual ~ISpellChecker() = default;

    // Whether `word` (one word, no spaces) is spelt right.
    virtual bool isCorrect(const QString& word) = 0;
    // At most `most` spellings the user may have meant, likeliest first.
    virtual QStringList suggestions(const QString& word, int most) = 0;
    // Counts `word` as right from now on, in this run and later ones.
    virtual void addToDictionary(const QString& word) = 0;
};

}  // namespace tolva
