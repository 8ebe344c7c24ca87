#include "platform/linux/enchant_spell_checker.h"

#include <dlfcn.h>

#include <atomic>

#include <enchant.h>
#include <QLoggingCategory>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcSpelling, "com.brellin.tarnwick.notes", QtInfoMsg)

// Enchant and the glib it brings, opened on the first notepad rather than
// mapped and relocated at every start.
struct Enchant {
    decltype(&enchant_broker_init) brokerInit = nullptr;
    decltype(&enchant_broker_free) brokerFree = nullptr;
    decltype(&enchant_broker_request_dict) requestDict = nullptr;
    decltype(&enchant_broker_free_dict) freeDict = nullptr;
    decltype(&enchant_dict_check) check = nullptr;
    decltype(&enchant_dict_suggest) suggest = nullptr;
    decltype(&enchant_dict_free_string_list) freeStringList = nullptr;
    decltype(&enchant_dict_add) add = nullptr;

    bool loaded() const {
        return brokerInit && brokerFree && requestDict && freeDict && check && suggest && freeStringList && add;
    }
};

const Enchant& enchant() {
    static const Enchant library = [] {
        Enchant e;
        // Kept loaded for the rest of the run: its providers register
        // themselves with glib, which is never unloaded.
        void* handle = dlopen("libenchant-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return e;
        const auto symbol = [handle](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
        };
        symbol(e.brokerInit, "enchant_broker_init");
        symbol(e.brokerFree, "enchant_broker_free");
        symbol(e.requestDict, "enchant_broker_request_dict");
        symbol(e.freeDict, "enchant_broker_free_dict");
        symbol(e.check, "enchant_dict_check");
        symbol(e.suggest, "enchant_dict_suggest");
        symbol(e.freeStringList, "enchant_dict_free_string_list");
        symbol(e.add, "enchant_dict_add");
        return e;
    }();
    return library;
}

std::atomic<bool> unavailableReported{false};

void reportUnavailableOnce(const QString& why) {
    if (unavailableReported.exchange(true)) return;
    qCDebug(lcSpelling, "No spell checking in the notepad: %s", qUtf8Printable(why));
}

}  // namespace

struct EnchantSpellChecker::Handles {
    EnchantBroker* broker = nullptr;
    EnchantDict* dict = nullptr;

    ~Handles() {
        const Enchant& e = enchant();
        if (dict) e.freeDict(broker, dict);
        if (broker) e.brokerFree(broker);
    }
};

std::unique_ptr<EnchantSpellChecker> EnchantSpellChecker::forLocale(const QLocale& locale) {
    const Enchant& e = enchant();
    if (!e.loaded()) {
        reportUnavailableOnce(QStringLiteral("the Enchant 2 library is not installed"));
        return nullptr;
    }
    auto handles = std::make_unique<Handles>();
    handles->broker = e.brokerInit();
    if (!handles->broker) {
        reportUnavailableOnce(QStringLiteral("Enchant could not start"));
        return nullptr;
    }
    // "en_US", then "en": Enchant itself also falls back from a region to
    // any dictionary of the language.
    // The plain C locale of a bare session names no language: its messages
    // are English, and so is its dictionary.
    const QString name = locale.language() == QLocale::C ? QStringLiteral("en_US") : locale.name();
    QStringList tags{name};
    const QString languageOnly = name.section(QLatin1Char('_'), 0, 0);
    if (languageOnly != name) tags.append(languageOnly);
    for (const QString& tag : tags) {
        if ((handles->dict = e.requestDict(handles->broker, tag.toUtf8().constData()))) {
            return std::unique_ptr<EnchantSpellChecker>(new EnchantSpellChecker(std::move(handles), tag));
        }
    }
    reportUnavailableOnce(QStringLiteral("no dictionary for %1 is installed").arg(name));
    return nullptr;
}

EnchantSpellChecker::EnchantSpellChecker(std::unique_ptr<Handles> handles, QString language)
    : handles_(std::move(handles)), language_(std::move(language)) {}

EnchantSpellChecker::~EnchantSpellChecker() = default;

bool EnchantSpellChecker::isCorrect(const QString& word) {
    const QByteArray utf8 = word.toUtf8();
    if (utf8.isEmpty()) return true;
    // 0 is right, a positive answer wrong, a negative one an error: an
    // error never underlines.
    return enchant().check(handles_->dict, utf8.constData(), utf8.size()) <= 0;
}

QStringList EnchantSpellChecker::suggestions(const QString& word, int most) {
    QStringList found;
    const QByteArray utf8 = word.toUtf8();
    if (utf8.isEmpty() || most <= 0) return found;
    std::size_t count = 0;
    char** list = enchant().suggest(handles_->dict, utf8.constData(), utf8.size(), &count);
    if (!list) return found;
    for (std::size_t i = 0; i < count && found.size() < most; ++i) found.append(QString::fromUtf8(list[i]));
    enchant().freeStringList(handles_->dict, list);
    return found;
}

void EnchantSpellChecker::addToDictionary(const QString& word) {
    const QByteArray utf8 = word.toUtf8();
    if (!utf8.isEmpty()) enchant().add(handles_->dict, utf8.constData(), utf8.size());
}

}  // namespace tolva
