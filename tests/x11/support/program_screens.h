#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Screens of real programs on the X server the caller runs on: an xterm
// showing a command's output (a listing with symlinks, fixed-width process,
// package, disk and user tables, a password file) in DejaVu Sans Mono and in
// the terminal's own `fixed` font, and zenity dialogs (a list with columns, a
// question and a warning beside their icons).
// Each comes with the lines the program shows, so that what is read from its
// pixels can be held against them. The copy-text tests and the recognition
// benchmark read the same programs.
namespace tolva::test {

struct ProgramScreen {
    QString name;
    QStringList truth;  // the lines shown, as the program printed them
    QRect text;         // in root coordinates: the text, with a little ground around it
    QImage pixels;      // what the screen shows there
};

class ProgramScreens {
public:
    ProgramScreens();
    ~ProgramScreens();
    ProgramScreens(const ProgramScreens&) = delete;
    ProgramScreens& operator=(const ProgramScreens&) = delete;

    // The names of the screens, in the order they are best shown.
    static QStringList names();
    // Starts the program of screen `name` (ending the one before) and returns
    // it once it shows all of its text; nothing when it did not start or
    // show.
    std::optional<ProgramScreen> show(const QString& name);
    // Ends the program now showing.
    void close();

    // The lines of `text` with one space between words, leaving out lines
    // without a letter or digit (a table's rule of "=" and "-").
    static QStringList wordLines(const QString& text);

private:
    std::optional<ProgramScreen> terminal(const QString& name, const QString& command, bool fixedFont);
    std::optional<ProgramScreen> dialog(const QString& name, const QStringList& arguments, QStringList truth);
    QString writeFile(const QString& name, const QString& text) const;
    void makeFolder() const;

    QTemporaryDir dir_;
    QProcess program_;
};

// The pixels of the screen within `r` (root coordinates).
QImage rootPixels(const QRect& r);

}  // namespace tolva::test
