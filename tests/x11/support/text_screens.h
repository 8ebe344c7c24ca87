#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Screens of text people copy from, drawn in the DejaVu fonts the suite
// installs, with the text they show: the copy-text tests and the
// recognition benchmark read the same pixels.
namespace tolva::test {

struct TextScreen {
    QImage picture;
    QStringList truth;
};

// `lines` in the font file `fontFile` at `pixelSize`, one every `pitch` px
// (the font's line spacing and half its size when 0) from `top`, `left` px
// in, on `size`.
QImage renderedLines(QSize size, const char* fontFile, int pixelSize, const QStringList& lines, int left = 20,
                     int top = 20, int pitch = 0, QColor paper = QColor(0xfb, 0xfb, 0xfb),
                     QColor ink = QColor(0x1d, 0x1d, 0x1f));

// "Row number 1 has words here" … "Row number n has words here": lines that
// start alike and differ in a number.
QStringList numberedRows(int n);

// A heading, body text and small print down to 10 px, on `size`.
TextScreen mixedSizesScreen(QSize size);

// Four columns of eight lines each, 390 px apart, on 1560 × 300; read down
// each column in turn.
TextScreen fourColumnPage();

// 1 − edit distance / length of the longer text.
double textSimilarity(const QString& a, const QString& b);

// How well the characters of each line of `truth` were read, wherever in
// `read` they came: for each line, its similarity to the most alike line
// read; their mean, each line counting by its length. A line left out
// counts as nothing read.
double charactersAlike(const QStringList& truth, const QStringList& read);

}  // namespace tolva::test
