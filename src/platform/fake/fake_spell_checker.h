#pragma once

#include <QHash>
#include <QSet>

#include "platform/spell_checker.h"

namespace tolva {

// A dictionary of the words it is given; every other word is wrong.
class FakeSpellChecker final : public ISpellChecker {
public:
    QSet<QString> words;
    QHash<QString, QStringList> guesses;
    int checks = 0;

    bool isCorrect(const QString& word) override {
        ++checks;
        return words.contains(word);
    }
    QStringList suggestions(const QString& word, int most) override { return guesses.value(word).mid(0, most); }
    void addToDictionary(const QString& word) override { words.insert(word); }
};

}  // namespace tolva
