#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/translate_language.h"

namespace tolva {

// The languages offered for translation and the rules around their codes.
class TranslateLanguages {
public:
    TranslateLanguages() = delete;

    // The pseudo-language that asks the service to detect the source.
    static QString autoCode();                       // "auto"
    static const TranslateLanguage& autoLanguage();  // "auto", "Auto-detect"

    // The 68 concrete languages in their fixed order, named once per run
    // (a later change of the user's language does not rename them).
    static const QList<TranslateLanguage>& all();
    // Auto-detect followed by all().
    static const QList<TranslateLanguage>& sourceOptions();
    // all(): "auto" is never a target.
    static const QList<TranslateLanguage>& targetOptions();
    // The 68 codes in list order.
    static const QStringList& codes();

    // The code's name in the user's current language ("de" gives German in an
    // English locale), else the name of the code read as a locale identifier,
    // else the code in upper case. "auto" gives "Auto-detect".
    static QString name(const QString& code);

    // True for "auto" and every listed code (exact, case-sensitive match).
    static bool isSupported(const QString& code);
    // True for every listed code; false for "auto".
    static bool isConcrete(const QString& code);

    // The target for a user who has chosen none: the primary subtag of the
    // first preferred language when it is a listed code, else "en". Computed
    // on every call from the system's preferred languages.
    static QString defaultTargetLanguage();
    // The same rule on a given list of language identifiers ("pt-BR", ...).
    static QString defaultTargetLanguage(const QStringList& preferredLanguages);
};

}  // namespace tolva
