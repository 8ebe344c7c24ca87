#pragma once

#include <QHashFunctions>
#include <QString>

namespace tolva {

// One language the user can translate from or into: the code sent to the
// translation service and the name shown to the user. Its identity is the code.
struct TranslateLanguage {
    QString code;
    QString name;

    const QString& id() const { return code; }

    friend bool operator==(const TranslateLanguage&, const TranslateLanguage&) = default;
};

inline size_t qHash(const TranslateLanguage& language, size_t seed = 0) {
    return qHashMulti(seed, language.code, language.name);
}

}  // namespace tolva
