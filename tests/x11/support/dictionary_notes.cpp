/*
 * Makes long test notes that can be reproduced: one function reads a word list from disk, and the
 * other strings its words together with a fixed-seed generator.
 */
#include "x11/support/dictionary_notes.h"

#include <random>
#include <utility>

#include <QByteArray>
#include <QFile>

namespace tolva::test {

QStringList dictionaryWords() {
    QStringList words;
    QFile dic(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    if (dic.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : dic.readAll().split('\n')) {
            // Hunspell puts affix flags after a slash, so `walk/DGS` gives `walk`; the word count
            // on the first line fails the letter test.
            const QString word = QString::fromUtf8(line.split('/').first()).trimmed();
            if (word.size() > 1 && word.at(0).isLetter()) words.append(word);
        }
    }
    if (words.isEmpty()) words = {QStringLiteral("note"), QStringLiteral("paper"), QStringLiteral("window")};
    return words;
}

QString noteOfWords(const QStringList& words, qsizetype chars, bool oneLine) {
    std::mt19937 random(75);
    QString note;
    note.reserve(chars + 500);
    int column = 0;
    int lineLength = 70;
    while (note.size() < chars) {
        QString word = words.at(int(random() % words.size()));
        if (random() % 10 == 0 && word.size() > 3) std::swap(word[1], word[2]);  // a slip of the fingers
        note += word;
        column += int(word.size());
        if (!oneLine && column > lineLength) {
            note += QLatin1Char('\n');
            column = 0;
            // Drawn from the same generator as the words, so notes with and without `oneLine`
            // differ in wording after the first line break.
            lineLength = 70 + int(random() % 400);
        } else {
            note += QLatin1Char(' ');
        }
    }
    return note;
}

}  // namespace tolva::test
