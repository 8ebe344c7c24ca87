#include "ocr/recognized_line.h"

#include <cmath>

namespace tolva {

namespace {

constexpr double kSameLineTolerance = 0.02;

bool readsBefore(const RecognizedLine& a, const RecognizedLine& b, double height) {
    const double centreA = a.box.center().y() / height;
    const double centreB = b.box.center().y() / height;
    if (std::abs(centreA - centreB) > kSameLineTolerance) return centreA < centreB;
    return a.box.left() < b.box.left();
}

}  // namespace

std::vector<RecognizedLine> inReadingOrder(std::vector<RecognizedLine> lines, double imageHeight) {
    const double height = imageHeight > 0 ? imageHeight : 1;
    // The rule is not transitive (near-equal centres chain), so a library
    // sort could misbehave; an insertion sort is stable and well defined for
    // any rule, and a screen holds a few hundred lines at most.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && readsBefore(lines[i], lines[j - 1], height)) --j;
        if (j != i) {
            RecognizedLine moving = std::move(lines[i]);
            lines.erase(lines.begin() + std::ptrdiff_t(i));
            lines.insert(lines.begin() + std::ptrdiff_t(j), std::move(moving));
        }
    }
    return lines;
}

}  // namespace tolva
