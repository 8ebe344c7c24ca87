#pragma once

#include <QImage>

namespace tolva {

// Turns a screen image into what the recogniser reads best: grey, dark text
// on a light ground (light-on-dark themes are inverted), small text scaled up
// to a comfortable height, and a quiet border around it.
struct OcrImagePreparation {
    QImage image;  // Grayscale8
    double scale;  // prepared pixels per source pixel
    int border;    // the quiet border, in prepared pixels

    static OcrImagePreparation prepare(const QImage& source);

    // `source` in grey, dark text on a light ground, and that ground's grey.
    struct Page {
        QImage grey;  // Grayscale8
        int background;
    };
    static Page page(const QImage& source);
    // The part `rect` of a page enlarged `scale` times, in a quiet border.
    static OcrImagePreparation piece(const Page& page, const QRect& rect, int scale);

    // The grey of the background (the most common grey).
    static int backgroundGrey(const QImage& grey);
    // The typical height in pixels of the rows of ink of a dark-on-light
    // grey image; 0 when there is no ink.
    static int typicalInkHeight(const QImage& grey, int background);
    // How much to enlarge text of that height; 1 when none is needed.
    static int scaleFor(int inkHeight, QSize size);
};

}  // namespace tolva
