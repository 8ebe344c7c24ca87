/*
 * Holds the translator window's texts, languages and status, and turns edits into translation
 * requests. An edit starts a typing pause that ends in translateNow, while a language change calls
 * it directly unless a suppress flag is set. Each request raises requestId_ and owns a receiver
 * object, so a reply counts only while its number is still the newest. Replies, refusals and
 * clearing end in settle, which stores the result and notifies through onChange.
 */
#include "translate/translator_model.h"

#include <QPointer>

#include "common/i_translation_service.h"
#include "core/translate_languages.h"
#include "platform/clipboard.h"
#include "support/hud.h"
#include "translate/translation_text.h"

namespace tolva {

namespace {

const QString kConsentMissing =
    QStringLiteral("Google Translate is off. Enable it in Settings \u203A Translate.");
const QString kTranslatingCut = QStringLiteral("Translating the first 5,000 characters\u2026");
const QString kTranslatedCut = QStringLiteral("Translated the first 5,000 characters.");

}  // namespace

QString TranslatorModel::websiteHost() { return QStringLiteral("translate.google.com"); }

TranslatorModel::TranslatorModel(Services services, QString sourceLanguage, QString targetLanguage)
    : s_(std::move(services)),
      sourceLanguage_(std::move(sourceLanguage)),
      targetLanguage_(std::move(targetLanguage)),
      typingPause_(s_.scheduler) {}

// Stops the pending typing pause and drops the receiver, since both callbacks capture `this`.
TranslatorModel::~TranslatorModel() { cancelRequests(); }

bool TranslatorModel::canOpenInGoogle() const { return !TranslationText::trimmed(sourceText_).isEmpty(); }

void TranslatorModel::changed() {
    if (onChange) onChange();
}

void TranslatorModel::setSourceText(const QString& text) {
    sourceText_ = text;
    changed();
    sourceTextDidChange();
}

// The new code is stored and announced even while suppressed; the flag holds back only the
// request.
void TranslatorModel::setSourceLanguage(const QString& code) {
    sourceLanguage_ = code;
    changed();
    if (!suppressLanguageChange_) translateNow();
}

void TranslatorModel::setTargetLanguage(const QString& code) {
    targetLanguage_ = code;
    changed();
    if (!suppressLanguageChange_) translateNow();
}

void TranslatorModel::sourceTextDidChange() {
    if (suppressAutoTranslate_) return;
    typingPause_.start(kTypingPause, [this] { translateNow(); });
}

// Covers both stages of a pending translation: the pause that has not run out and the request
// already sent. It leaves isTranslating_ alone, so callers go on to settle or to a new request.
void TranslatorModel::cancelRequests() {
    typingPause_.cancel();
    activeRequest_.reset();
}

void TranslatorModel::settle(QString translation, std::optional<QString> detected,
                             std::optional<QString> status) {
    translatedText_ = std::move(translation);
    detectedSourceLanguage_ = std::move(detected);
    statusMessage_ = std::move(status);
    isTranslating_ = false;
    changed();
}

// Cancels first, so a request by button or language change also replaces a waiting typing pause.
// Blank text settles to an empty result before consent is looked at, so the consent message
// appears only when there is something to send.
void TranslatorModel::translateNow() {
    cancelRequests();
    const std::uint64_t id = ++requestId_;
    const QString trimmed = TranslationText::trimmed(sourceText_);
    if (trimmed.isEmpty()) return settle({}, std::nullopt, std::nullopt);
    // An unset consent function counts as a refusal.
    if (!s_.isNetworkEnabled || !s_.isNetworkEnabled()) return settle({}, std::nullopt, kConsentMissing);

    const bool cut = TranslationText::characterCount(trimmed) > TranslationText::kMaxCharacters;
    const QString text =
        cut ? TranslationText::firstCharacters(trimmed, TranslationText::kMaxCharacters) : trimmed;
    isTranslating_ = true;
    statusMessage_ = cut ? std::optional<QString>(kTranslatingCut) : std::nullopt;
    changed();

    // The receiver must exist before the call, which gets it as a raw pointer while the model
    // keeps ownership.
    activeRequest_ = std::make_unique<QObject>();
    s_.service.translate(text, sourceLanguage_, targetLanguage_, activeRequest_.get(),
                         [this, id, cut](ITranslationService::Outcome outcome) {
                             // The receiver is ours, so `this` is alive here; an
                             // answer to an older request changes nothing.
                             if (id != requestId_) return;
                             if (auto* result = std::get_if<TranslationResult>(&outcome)) {
                                 settle(result->text, result->detectedSourceLanguage,
                                        cut ? std::optional<QString>(kTranslatedCut) : std::nullopt);
                             } else {
                                 settle({}, std::nullopt, std::get<TranslationError>(outcome).message());
                             }
                         });
}

void TranslatorModel::setLanguages(const QString& source, const QString& target) {
    const QString nextSource =
        TranslateLanguages::isSupported(source) ? source : TranslateLanguages::autoCode();
    const QString nextTarget =
        TranslateLanguages::isConcrete(target) ? target : TranslateLanguages::defaultTargetLanguage();
    // Unchanged settings return here, so the shown translation stays and no request is made.
    if (nextSource == sourceLanguage_ && nextTarget == targetLanguage_) return;
    // With the flag up, the two setters send nothing, and changing both languages costs one
    // request instead of two, the first of which would pair the new source with the old target.
    suppressLanguageChange_ = true;
    setSourceLanguage(nextSource);
    setTargetLanguage(nextTarget);
    suppressLanguageChange_ = false;
    if (!TranslationText::trimmed(sourceText_).isEmpty()) translateNow();
}

void TranslatorModel::swapDirection() {
    const QString source = sourceLanguage_;
    const QString target = targetLanguage_;
    const std::optional<QString> detected = detectedSourceLanguage_;
    // With automatic detection the source is no usable target, so the detected language takes its
    // place: detected "de" with target "en" becomes source "en", target "de". Without a concrete
    // detection the target is "en".
    QString newTarget = source;
    if (source == TranslateLanguages::autoCode())
        newTarget = detected && TranslateLanguages::isConcrete(*detected) ? *detected : QStringLiteral("en");
    // With no translation yet, the typed text stays and only the direction turns.
    const QString newText = translatedText_.isEmpty() ? sourceText_ : translatedText_;

    cancelRequests();
    // Outdates the old request at once, before the setters notify listeners.
    ++requestId_;
    suppressLanguageChange_ = suppressAutoTranslate_ = true;
    setSourceLanguage(target);
    setTargetLanguage(newTarget);
    setSourceText(newText);
    suppressLanguageChange_ = suppressAutoTranslate_ = false;
    // Cleared only after newText has copied it; the extra changed() announces this, as the setters
    // notified earlier.
    translatedText_.clear();
    detectedSourceLanguage_.reset();
    statusMessage_.reset();
    changed();
    translateNow();
}

void TranslatorModel::clear() {
    cancelRequests();
    ++requestId_;
    // Without the flag, emptying the text would start a typing pause and a needless translateNow.
    suppressAutoTranslate_ = true;
    setSourceText(QString());
    suppressAutoTranslate_ = false;
    settle({}, std::nullopt, std::nullopt);
}

QUrl TranslatorModel::websiteUrl(const QString& source, const QString& target, const QString& text) {
    const QByteArray query =
        TranslationText::encodedPairs({{QStringLiteral("sl"), source},
                                       {QStringLiteral("tl"), target},
                                       {QStringLiteral("text"), text},
                                       {QStringLiteral("op"), QStringLiteral("translate")}});
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(websiteHost());
    url.setPath(QStringLiteral("/"));
    // The pairs are already percent-encoded, as in sl=de&tl=en, so strict mode takes them as they
    // are; a malformed query makes the URL invalid, which openInGoogle checks.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void TranslatorModel::openInGoogle() {
    if (!canOpenInGoogle()) return;
    const QUrl url = websiteUrl(sourceLanguage_, targetLanguage_, sourceText_);
    if (url.isValid() && s_.openUrl) s_.openUrl(url);
}

void TranslatorModel::copyTranslation() {
    if (translatedText_.isEmpty()) return;
    // The confirmation appears only if the clipboard took the text.
    if (!s_.clipboard.setText(translatedText_)) return;
    s_.hud.show(QStringLiteral("Translation copied"), HUD::kDefaultDuration, HUD::kDefaultFadeDuration);
}

}  // namespace tolva
