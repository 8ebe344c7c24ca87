/*
 * Gathers items by category and ranks them against a typed query. Query, title and category are
 * folded to the same caseless, accent-free form, each query word is scored on its own, and the sum
 * decides the order in filtered. A missing word gives no value at all, which is distinct from the
 * 0 of a blank query.
 */
#include "palette/command_palette_groups.h"

#include <algorithm>
#include <optional>

#include <QHash>
#include <QStringList>

namespace tolva::CommandPaletteGroups {

namespace {

// Lower case without accents, so "cafe" finds "Café".
QString folded(const QString& text) {
    // Form D splits "é" into "e" and a combining mark, which the loop drops. A letter without such
    // a decomposition, like "ø", stays as it is.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        out.append(c.toCaseFolded());
    }
    return out;
}

bool startsAWord(const QString& haystack, const QString& word) {
    qsizetype from = 0;
    while ((from = haystack.indexOf(word, from)) >= 0) {
        if (from == 0 || !haystack.at(from - 1).isLetterOrNumber()) return true;
        ++from;
    }
    return false;
}

}  // namespace

std::vector<Group> groups(const std::vector<CommandPaletteItem>& items) {
    std::vector<Group> out;
    QHash<QString, std::size_t> index;
    for (const CommandPaletteItem& item : items) {
        auto it = index.constFind(item.category);
        if (it == index.constEnd()) {
            // Stores a position rather than a pointer, because `out` may move its groups as it
            // grows.
            it = index.insert(item.category, out.size());
            out.push_back({item.category, {}});
        }
        out[*it].items.push_back(item);
    }
    return out;
}

namespace {

// How well one folded word stands in a tile: a whole word of its title, the
// start of a title word, anywhere in the title, the start of a word of its
// category; nothing when it stands in neither.
std::optional<int> wordScore(const QString& title, const QString& category, const QString& word) {
    // Looks at each occurrence, since a later one may score higher: "art" in "start art" gives 2
    // inside the first word, then 4 as a word of its own.
    int best = 0;
    qsizetype from = 0;
    while ((from = title.indexOf(word, from)) >= 0) {
        const bool starts = from == 0 || !title.at(from - 1).isLetterOrNumber();
        const qsizetype after = from + word.size();
        const bool ends = after >= title.size() || !title.at(after).isLetterOrNumber();
        best = std::max(best, starts && ends ? 4 : starts ? 3 : 2);
        ++from;
    }
    // The category counts only when the title lacks the word, so the two never add up.
    if (best == 0 && startsAWord(category, word)) best = 1;
    if (best == 0) return std::nullopt;
    return best;
}

}  // namespace

std::optional<int> score(const CommandPaletteItem& item, const QString& query) {
    const QStringList words = folded(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A blank query scores 0 for every item, so filtered returns them all in their given order.
    if (words.isEmpty()) return 0;
    const QString title = folded(item.title);
    const QString category = folded(item.category);
    int total = 0;
    for (const QString& word : words) {
        const std::optional<int> s = wordScore(title, category, word);
        if (!s) return std::nullopt;
        // For "set app", an item titled "Settings" in category "App" gets 3 + 1 = 4.
        total += *s;
    }
    return total;
}

bool matches(const CommandPaletteItem& item, const QString& query) { return score(item, query).has_value(); }

std::vector<CommandPaletteItem> filtered(const std::vector<CommandPaletteItem>& items, const QString& query) {
    std::vector<std::pair<int, const CommandPaletteItem*>> scored;
    for (const CommandPaletteItem& item : items) {
        // Points into `items`, which outlives the sort, so only the matches are copied, once their
        // order is known.
        if (const std::optional<int> s = score(item, query)) scored.emplace_back(*s, &item);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<CommandPaletteItem> out;
    out.reserve(scored.size());
    for (const auto& [s, item] : scored) out.push_back(*item);
    return out;
}

}  // namespace tolva::CommandPaletteGroups
