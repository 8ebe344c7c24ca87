#include "palette/command_palette_groups.h"

#include <QHash>
#include <QStringList>

namespace tolva::CommandPaletteGroups {

namespace {

// Lower case without accents, so "cafe" finds "Café".
QString folded(const QString& text) {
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
            it = index.insert(item.category, out.size());
            out.push_back({item.category, {}});
        }
        out[*it].items.push_back(item);
    }
    return out;
}

bool matches(const CommandPaletteItem& item, const QString& query) {
    const QStringList words = folded(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
    const QString title = folded(item.title);
    const QString category = folded(item.category);
    for (const QString& word : words) {
        if (!title.contains(word) && !startsAWord(category, word)) return false;
    }
    return true;
}

std::vector<CommandPaletteItem> filtered(const std::vector<CommandPaletteItem>& items, const QString& query) {
    std::vector<CommandPaletteItem> out;
    for (const CommandPaletteItem& item : items) {
        if (matches(item, query)) out.push_back(item);
    }
    return out;
}

}  // namespace tolva::CommandPaletteGroups
