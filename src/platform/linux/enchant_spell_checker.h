#pragma once

#include <memory>

#include <QLocale>

#include "platform/spell_checker.h"

namespace tolva {

// Spelling through Enchant 2, whose providers read the system's dictionaries
// (hunspell's among them); words the user adds go to Enchant's personal word
// list under $XDG_CONFIG_HOME/enchant. The library is opened on first use,
// not at start: most runs never open the notepad.
class EnchantSpellChecker final : public ISpellChecker {
public:
    // The dictionary of `locale`'s language (its region's first, as en_GB,
    // then any of the language, as en; English for the C locale), or nothing when Enchant or every
    // such dictionary is missing; the reason goes to the debug log, once a run.
    static std::unique_ptr<EnchantSpellChecker> forLocale(const QLocale& locale = QLocale::system());

    ~EnchantSpellChecker() override;
    EnchantSpellChecker(const EnchantSpellChecker&) = delete;
    EnchantSpellChecker& operator=(const EnchantSpellChecker&) = delete;

    // The dictionary's own name, as "en_US".
    QString language() const { return language_; }

    bool isCorrect(const QString& word) override;
    QStringList suggestions(const QString& word, int most) override;
    void addToDictionary(const QString& word) override;

private:
    struct Handles;
    EnchantSpellChecker(std::unique_ptr<Handles> handles, QString language);

    std::unique_ptr<Handles> handles_;
    QString language_;
};

}  // namespace tolva
