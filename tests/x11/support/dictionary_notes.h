#pragma once

#include <QString>
#include <QStringList>

// Long notes made of real words: the large-note tests and the notepad
// benchmark open the same text.
namespace tolva::test {

// The words of the English Hunspell dictionary, or a few stand-ins where it
// is not installed.
QStringList dictionaryWords();

// About `chars` characters of `words` picked in a fixed pseudo-random order,
// one in ten misspelled, in lines of 70 to 470 characters, or in one line
// when `oneLine`. The same arguments always make the same note.
QString noteOfWords(const QStringList& words, qsizetype chars, bool oneLine = false);

}  // namespace tolva::test
