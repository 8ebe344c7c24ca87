/*
 * Builds the English sentences shown to the user: notices, counts, the quick start guide and the
 * list of limitations. The functions keep no state and can be called in any order; what varies,
 * such as a count, a folder path or a shortcut's text, comes in as an argument, apart from the pin
 * limits and the locale used to write some numbers. Recovery reasons also have a text key, and the
 * two functions that convert to and from it must stay in step. Singular and plural are separate
 * sentences, chosen by comparing the count with 1.
 */
#include "app/app_strings.h"

#include <algorithm>

#include <QLocale>
#include <QStringList>

#include "support/clipboard_pin_content.h"

namespace tolva::AppStrings {

// A single frame leaves the number out; other counts are shown, so 3 gives "Scrolling screenshot
// ready · 3 frames".
QString scrollingScreenshotReady(int frames) {
    if (frames == 1) return QStringLiteral("Scrolling screenshot ready");
    return QStringLiteral("Scrolling screenshot ready · %1 frames").arg(frames);
}

// Only the lead-in: "These combinations" refers to a list that is not part of this string, so it
// has to be shown together with one.
QString shortcutsTakenIntro() {
    return QStringLiteral(
        "These combinations are already used by the system or another app. Choose different ones in Settings › "
        "Shortcuts.");
}

// The words "shown here" hold only when the affected shortcuts and their defaults are displayed
// along with this text.
QString invalidShortcutsIntro() {
    return QStringLiteral(
        "These saved shortcuts name no key a keyboard can press, so each is back to its default, shown here. "
        "Choose others in Settings › Shortcuts.");
}

// These keys are what recoveryReasonOf compares against, so changing one makes a key written
// earlier in the old spelling read back as restart.
QString recoveryReasonKey(RecoveryReason reason) {
    switch (reason) {
        case RecoveryReason::restart:
            return QStringLiteral("restart");
        case RecoveryReason::sessionEnd:
            return QStringLiteral("sessionEnd");
        case RecoveryReason::quit:
            return QStringLiteral("quit");
        case RecoveryReason::windowDestroyed:
            return QStringLiteral("windowDestroyed");
    }
    // Reached when the value matches none of the cases above. It gives the same fallback that
    // recoveryReasonOf uses for a key it does not know.
    return QStringLiteral("restart");
}

// Compares the key with the one recoveryReasonKey gives for each listed reason, so the spellings
// exist in one place. "quit" fails against sessionEnd, matches the second entry and returns quit.
RecoveryReason recoveryReasonOf(const QString& key) {
    // restart is not in the list because it is also the fallback. A new reason must be added here
    // as well as in recoveryReasonKey, otherwise its key turns into restart on the way back.
    for (RecoveryReason r :
         {RecoveryReason::sessionEnd, RecoveryReason::quit, RecoveryReason::windowDestroyed})
        if (key == recoveryReasonKey(r)) return r;
    // Covers the key "restart" itself as well as an empty or unknown one.
    return RecoveryReason::restart;
}

QString recoveredAnnotations(int count, const QString& folderPath, RecoveryReason reason) {
    const QString open = QStringLiteral(" Click to open the folder.");
    // Completes the sentence after the folder path. A new reason needs a case below, or this stays
    // empty and the sentence ends in a stray space before its full stop.
    QString when;
    switch (reason) {
        case RecoveryReason::restart:
            when = QStringLiteral("before restarting");
            break;
        case RecoveryReason::sessionEnd:
            when = QStringLiteral("as the session ended");
            break;
        case RecoveryReason::quit:
            when = QStringLiteral("before quitting");
            break;
        case RecoveryReason::windowDestroyed:
            // The one reason whose wording depends on the count, because it speaks of the pins'
            // own windows.
            when = count == 1 ? QStringLiteral("as another program closed its window")
                              : QStringLiteral("as another program closed their windows");
            break;
    }
    // Path and reason go in through one two-argument arg() call, which replaces both markers in a
    // single pass. With chained calls, a folder name containing "%2" would be taken for the next
    // marker.
    if (count == 1) return QStringLiteral("Saved your annotated pin to %1 %2.").arg(folderPath, when) + open;
    // The count is filled in first and on its own, which leaves %2 and %3 for the path and the
    // reason. Being a number, it cannot bring in a marker of its own.
    return QStringLiteral("Saved %1 annotated pins to %2 %3.").arg(count).arg(folderPath, when) + open;
}

QString noTray(const QString& snipShortcut) {
    const QString settings = QStringLiteral("Start Tarnwick again to open its settings.");
    // With no snip shortcut the "Press" sentence is dropped, as it would have no key to name; the
    // way to the settings is given in both cases.
    if (snipShortcut.isEmpty()) return QStringLiteral("Tarnwick is running without a tray icon. ") + settings;
    return QStringLiteral("Tarnwick is running without a tray icon. Press %1 to snip. ").arg(snipShortcut) +
           settings;
}

// The trailing space is part of the prefix, so the text that follows can be appended directly.
QString systemLinePrefix() { return QStringLiteral("Linux: "); }

// Asks the callback for each action's shortcut and puts the answer in unchanged, so the guide
// shows whatever it returns at the time of the call. The callback must be set, since calling an
// empty std::function throws. Keys written out in the text, such as Ctrl+S, are fixed and do not
// follow a change of binding.
QString quickStart(const std::function<QString(HotkeyAction)>& shortcut) {
    using A = HotkeyAction;
    // The guide is joined piece by piece, without arg(), so percent signs such as the one in
    // "100%" need no care. Each piece ends where a shortcut belongs and the next one carries on
    // the same sentence, so pieces cannot be reordered alone.
    QString t;
    t += QStringLiteral("Snip and pin: ") + shortcut(A::snip);
    t += QStringLiteral(", then drag a region.\n\nLive pin: ") + shortcut(A::livePin);
    t += QStringLiteral(
             ", then drag a region or click a window. The pin refreshes in place; pause it from the "
             "toolbar.\n\nDelayed or scrolling: ") +
         shortcut(A::delayedSnip);
    // The three seconds are plain text here, not read from the delay itself; the two have to be
    // changed together.
    t += QStringLiteral(" waits three seconds before showing the snip selection. ") + shortcut(A::scrollingSnip);
    t += QStringLiteral(
             " selects a region for a scrolling screenshot; scroll the app underneath, then use Add Frame for each "
             "viewport and Finish to stitch it.\n\nRepeat or pin from the clipboard: ") +
         shortcut(A::repeatSnip);
    t += QStringLiteral(" repeats the last snip region; ") + shortcut(A::pinClipboard);
    t += QStringLiteral(
             " pins an image, file, or text from the clipboard. Use Pin a File… in the tray menu, or Open With › "
             "Pin with Tarnwick in your file manager, for files. Save the last snip as a named preset from the tray "
             "menu's Capture Presets or Settings › Capture.\n\nCompare: choose Compare Last Two Pins from the tray "
             "menu or the command palette. Both pins share zoom and pan.\n\nA pin floats above every app and stays "
             "out of your way. Drag any edge or corner to resize.\n\nZoom with Ctrl+Plus and Ctrl+Minus, or with "
             "Ctrl and the scroll wheel; Ctrl+0 fits the pin, Ctrl+9 shows it at 100%. Scroll to pan when "
             "zoomed.\n\nAnnotate with ") +
         shortcut(A::toggleAnnotation);
    t += QStringLiteral(": pen, eraser, and text. Ctrl+S saves a PNG.\n\nDismiss with ") + shortcut(A::closePin);
    t += QStringLiteral(" or the × button. Click-through is ") + shortcut(A::toggleClickThrough);
    t += QStringLiteral(".\n\nMouse placement: hold ") + shortcut(A::placementMode);
    t += QStringLiteral(
             ". A small wheel appears centered on the pointer; move slightly toward one of nine regions and release "
             "to place the focused window. Escape or right-click cancels. Move out and back to the center for "
             "Maximize. Placement from the tray menu or the command palette uses the same wheel with click to "
             "apply. Configure the sizes and positions of all nine regions in Settings › Windows.\n\nVideo: ") +
         shortcut(A::openMedia);
    t += QStringLiteral(
             " opens a resizable, transparent video window. Paste a YouTube link or any video page; use the link "
             "button to change it, the half-circle control for transparency, and the dotted handle to move "
             "it.\n\nScreen drawing: ") +
         shortcut(A::screenDraw);
    // toggleClickThrough is asked for a second time: earlier it was described for pins, here for
    // the ink while drawing.
    t += QStringLiteral(" turns the pointer into a pen over every display. While drawing, ") +
         shortcut(A::toggleClickThrough);
    t += QStringLiteral(
             " keeps the ink visible but lets clicks reach apps behind it; press it again or click the pen in the "
             "floating toolbar to resume drawing. Ctrl+Z and Ctrl+Shift+Z undo and redo a stroke. Done, Escape, or "
             "the same shortcut leaves drawing mode; the ink is kept for the next time. While drawing, "
             "Super+Alt+Backspace clears all ink, and the color picker sets the pen color as well as copying its "
             "hex value.\n\nNotes: ") +
         shortcut(A::notes);
    t += QStringLiteral(
             " shows a floating notepad. It keeps text between hide/show and app relaunches; use Save… for a copy, "
             "Clear in the note to delete it, or the opacity control to see through the paper.\n\nMini calendar: ") +
         shortcut(A::calendar);
    t += QStringLiteral(
        " shows a small month calendar for checking dates and weekdays. It does not store events. Use the arrows or "
        "Today to move around, and the opacity slider to see through it.\n\nTranslate: Copy Text from Screen puts "
        "recognized text on the clipboard and shows a preview. Press Translate in that preview to send it to Google "
        "Translate and show the result there. The target language comes from Settings › Translate and is "
        "remembered when you change it in the preview. Open Translator from the tray menu to type or paste text "
        "directly.\n\nOCR actions: in the Copied Text preview, open Actions to open a detected link, email or call "
        "a contact, open an address in Google Maps, search the web, copy Markdown, copy detected columns as a "
        "table, or copy a QR/barcode payload.\n\nScreen tools: while drawing, choose the color picker, ruler, or "
        "pixel inspector from the floating toolbar. The color picker copies a hex color, the ruler measures points "
        "and pixels, and the inspector magnifies nearby pixels with coordinates and color.");
    return t;
}

// Fixed text with no shortcuts in it. Entries are separated by a "\n\n" inside the literals, not
// by the source line breaks, so a new entry needs its own separator and bullet.
QString knownLimitations() {
    return QStringLiteral(
        "• Some programs do not let others resize their windows (some full-screen windows, and windows a tiling "
        "window manager keeps in its layout). Tarnwick names the program in the message instead of failing "
        "silently.\n\n• Moving a window to another display needs more than one display connected.\n\n• Tarnwick "
        "needs an X11 (Xorg) session: under Wayland it cannot read the screen or move other programs' windows."
        "\n\n• Pins are intentionally ephemeral: they disappear when dismissed. Save a PNG to keep one.\n\n• The "
        "video window loads remote pages in Qt WebEngine. DRM-protected services "
        "(Netflix, Disney+) and some videos that disallow embedding may not play; links to other sites open in "
        "your browser.");
}

// The two clipboard titles are matched exactly, including case: "Clipboard text" becomes "Pinned
// clipboard text", while "Report.PDF" keeps its capitals. If those titles are reworded where they
// are made, they must be changed here too.
QString pinnedItem(const QString& title) {
    // The clipboard's titles are common words inside the sentence; a file's
    // name is written as the file is named.
    if (title == QLatin1String("Clipboard text") || title == QLatin1String("Clipboard image"))
        return QStringLiteral("Pinned ") + title.toLower();
    return QStringLiteral("Pinned ") + title;
}

// `refused` may hold just the first few refusals while `total` counts them all. Each pair is the
// file's name and the reason, and the reason is followed by a full stop added here.
QString filesNotPinned(const std::vector<std::pair<QString, QString>>& refused, qsizetype total) {
    // Raises a total that is smaller than the list, so the remainder worked out below cannot be
    // negative.
    total = std::max(total, qsizetype(refused.size()));
    // With no refusal to name, the general sentence is used whatever the total says; the check
    // also makes front() valid below.
    if (refused.empty())
        return QStringLiteral("Tarnwick could not read an image or text file from that selection.");
    // Since the total is at least the list's size and the list is not empty, a total of 1 means
    // exactly one entry. One listed file out of a total of 5 takes the plural form instead.
    if (total == 1)
        return QStringLiteral("Tarnwick could not pin “%1”: %2.")
            .arg(refused.front().first, refused.front().second);
    QStringList lines{QStringLiteral("Tarnwick could not pin these files:")};
    for (const auto& [name, why] : refused) lines << QStringLiteral("“%1”: %2.").arg(name, why);
    // With 8 refusals listed and a total of 11, the last line reads "And 3 more."; when everything
    // is listed there is no such line.
    if (const qsizetype more = total - qsizetype(refused.size()); more > 0)
        lines << QStringLiteral("And %1 more.").arg(QLocale().toString(more));
    return lines.join(QLatin1Char('\n'));
}

// The number is written by the default locale, which may group its digits: 1200 becomes "1,200" in
// US English.
QString filesLeftOut(qsizetype count) {
    if (count == 1) return QStringLiteral("1 file was left out");
    return QStringLiteral("%1 files were left out").arg(QLocale().toString(count));
}

// Both limits are read from ClipboardPinContent, so the sentence follows a change to either. The
// byte limit is divided by 1024 * 1024 before it is called MB; 52428800 bytes would read as 50.
QString filesLeftOutReason() {
    return QStringLiteral(
               "Tarnwick pins at most %1 files, and %2 MB of images, at once. Pin the others in another go.")
        .arg(ClipboardPinContent::kMaxItems)
        .arg(ClipboardPinContent::kMaxTotalImageBytes / (1024 * 1024));
}

}  // namespace tolva::AppStrings
