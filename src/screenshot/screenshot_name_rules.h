#pragma once

#include <vector>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tolva {

// How the files of one folder are told apart as screenshots by their names:
// the common prefixes of desktop screenshot tools, prefixes taken from a
// tool's own file-name template, and whole-name patterns of tools whose
// names start with a date (a template with no text of its own before its
// first placeholder).
class ScreenshotNameRules {
public:
    // The syntax of a tool's file-name template.
    enum class Template {
        // strftime: "%F_%H-%M" (and the same form in older KDE Spectacle).
        percent,
        // "$Y$M$D-$T".
        dollar,
        // "<yyyy><MM><dd>" (KDE Spectacle 6).
        angle,
    };

    bool commonPrefixes = true;
    QStringList customPrefixes;
    std::vector<QRegularExpression> patterns;

    // Adds what a tool's template says about its names: its text before
    // the first placeholder as a prefix, or the whole template as a pattern
    // when there is no such text. An empty template adds nothing.
    void addTemplate(const QString& nameTemplate, Template syntax);
    // Adds a fixed pattern, matched from the start of the name.
    void addPattern(const QString& regularExpression);
    // Everything `other` recognises, added.
    void merge(const ScreenshotNameRules& other);

    // True when the file name, without its extension, in any case and
    // Unicode composition, is one these rules recognise.
    bool matches(const QString& fileName) const;

    bool operator==(const ScreenshotNameRules& other) const;
};

}  // namespace tolva
