/*
 * Keeps the fixed table of language codes and finds a display name for each through ICU. The lists
 * handed out are built from that table on first use and then shared by reference, so they stay
 * valid and unchanged for the rest of the run. Names are tried in steps: special cases, ICU's
 * language name, ICU's full locale name, then the code in capitals. The membership checks and the
 * default target look at the same table, through a set.
 */
#include "core/translate_languages.h"

#include <unicode/uloc.h>
#include <QLocale>
#include <QSet>

namespace tolva {

namespace {

const QStringList& codeList() {
    static const QStringList codes = {
        "en", "es", "fr", "de", "it", "pt", "ru", "ja", "ko", "zh-CN", "zh-TW", "ar", "hi", "bn",
        "ur", "tr", "nl", "pl", "uk", "vi", "th", "id", "ms", "he",    "fa",    "el", "sv", "no",
        "da", "fi", "cs", "sk", "hu", "ro", "bg", "hr", "sr", "sl",    "lt",    "lv", "et", "ca",
        "eu", "gl", "af", "sw", "ta", "te", "ml", "kn", "mr", "gu",    "pa",    "ne", "si", "km",
        "lo", "my", "ka", "hy", "az", "kk", "uz", "mn", "am", "fil",   "cy",    "zu",
    };
    return codes;
}

const QSet<QString>& codeSet() {
    // Both iterators come from the one static list, so they form a valid range; the set gives
    // lookups that do not walk the list.
    static const QSet<QString> set(codeList().begin(), codeList().end());
    return set;
}

// The user's current locale, whose language names are shown.
QByteArray displayLocaleId() { return QLocale().name().toLatin1(); }

// The language part of an identifier ("zh" of "zh-CN").
QString languageSubtag(const QString& id) {
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        // Any of the three separators ends the language part, so "pt-BR" and "pt_BR" both give
        // "pt"; an id without one is returned whole.
        if (c == u'-' || c == u'_' || c == u'@') return id.left(i);
    }
    return id;
}

using IcuNameFunction = int32_t (*)(const char*, const char*, UChar*, int32_t, UErrorCode*);

// ICU copies the code itself when its tables have no name for it; such an
// echo is no answer.
QString icuName(IcuNameFunction function, const QString& code) {
    const QByteArray id = code.toUtf8();
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = function(id.constData(), displayLocaleId().constData(), buffer, 256, &status);
    // ICU reports the length it needs, which can exceed the buffer, so it is checked before the
    // buffer is read. A name of exactly 256 units has no terminator and is still read correctly,
    // because the length is passed on.
    if (U_FAILURE(status) || length <= 0 || length > 256) return {};
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
    const QString subtag = languageSubtag(code);
    // The second test catches an echo with a region or script: an unknown "xx-YY" comes back as
    // "xx (YY)", which starts with "xx (".
    if (name.compare(subtag, Qt::CaseInsensitive) == 0 ||
        name.startsWith(subtag + QStringLiteral(" ("), Qt::CaseInsensitive)) {
        return {};
    }
    return name;
}

}  // namespace

QString TranslateLanguages::autoCode() { return QStringLiteral("auto"); }

const TranslateLanguage& TranslateLanguages::autoLanguage() {
    static const TranslateLanguage language{autoCode(), QStringLiteral("Auto-detect")};
    return language;
}

const QStringList& TranslateLanguages::codes() { return codeList(); }

const QList<TranslateLanguage>& TranslateLanguages::all() {
    static const QList<TranslateLanguage> languages = [] {
        QList<TranslateLanguage> list;
        list.reserve(codeList().size());
        for (const QString& code : codeList()) list.append({code, name(code)});
        return list;
    }();
    return languages;
}

const QList<TranslateLanguage>& TranslateLanguages::sourceOptions() {
    static const QList<TranslateLanguage> options = QList<TranslateLanguage>{autoLanguage()} + all();
    return options;
}

const QList<TranslateLanguage>& TranslateLanguages::targetOptions() { return all(); }

QString TranslateLanguages::name(const QString& code) {
    if (code == autoCode()) return autoLanguage().name;
    // The two written forms of Chinese share a language: name them by their
    // scripts, as the user's language words them.
    if (code == QLatin1String("zh-CN") || code == QLatin1String("zh-TW")) {
        // The region codes would be named after places, so ICU is asked about the script codes
        // instead; the English wording is used when it has no name.
        const QString script = code == QLatin1String("zh-CN") ? QStringLiteral("zh-Hans") : QStringLiteral("zh-Hant");
        if (QString n = icuName(uloc_getDisplayName, script); !n.isEmpty()) return n;
        return code == QLatin1String("zh-CN") ? QStringLiteral("Chinese (Simplified)")
                                              : QStringLiteral("Chinese (Traditional)");
    }
    if (!code.isEmpty()) {
        if (QString n = icuName(uloc_getDisplayLanguage, code); !n.isEmpty()) return n;
        if (QString n = icuName(uloc_getDisplayName, code); !n.isEmpty()) return n;
    }
    // An empty code skips both ICU lookups and comes back empty.
    return code.toUpper();
}

bool TranslateLanguages::isSupported(const QString& code) { return code == autoCode() || isConcrete(code); }

bool TranslateLanguages::isConcrete(const QString& code) { return codeSet().contains(code); }

QString TranslateLanguages::defaultTargetLanguage() {
    return defaultTargetLanguage(QLocale::system().uiLanguages());
}

QString TranslateLanguages::defaultTargetLanguage(const QStringList& preferredLanguages) {
    const QString fallback = QStringLiteral("en");
    if (preferredLanguages.isEmpty()) return fallback;
    // Only the first entry counts: "pt-BR" splits into "pt" and "BR" and gives "pt", while a first
    // entry of "-" has no pieces and gives "en", whatever follows it.
    const QStringList pieces = preferredLanguages.first().split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty() || !isConcrete(pieces.first())) return fallback;
    return pieces.first();
}

}  // namespace tolva
