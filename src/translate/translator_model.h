#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>

#include "platform/scheduler.h"

namespace tolva {

class HUD;
class IClipboard;
class ITranslationService;

// The state of the translator window: the text as typed, the two languages,
// the translation and the status line. It decides when text is sent: 0.45 s
// after the last edit, at once when a language changes, on Translate and
// after a swap; never without the user's consent. Only the newest request's
// reply is shown.
class TranslatorModel final {
public:
    struct Services {
        ITranslationService& service;
        IScheduler& scheduler;
        IClipboard& clipboard;
        HUD& hud;
        // The consent to send text, asked before every request.
        std::function<bool()> isNetworkEnabled;
        // Hands a link to the desktop's browser.
        std::function<bool(const QUrl&)> openUrl;
    };

    static constexpr double kTypingPause = 0.45;
    // The translation website "Open in Google" opens.
    static QString websiteHost();

    TranslatorModel(Services services, QString sourceLanguage, QString targetLanguage);
    ~TranslatorModel();

    const QString& sourceText() const { return sourceText_; }
    const QString& sourceLanguage() const { return sourceLanguage_; }
    const QString& targetLanguage() const { return targetLanguage_; }
    const QString& translatedText() const { return translatedText_; }
    const std::optional<QString>& detectedSourceLanguage() const { return detectedSourceLanguage_; }
    bool isTranslating() const { return isTranslating_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    bool canOpenInGoogle() const;

    // Every assignment counts, an equal value too: the text starts the typing
    // pause, a language a request.
    void setSourceText(const QString& text);
    void setSourceLanguage(const QString& code);
    void setTargetLanguage(const QString& code);

    // New defaults from the settings; unknown codes fall back to automatic
    // detection and the default target.
    void setLanguages(const QString& source, const QString& target);
    void translateNow();
    // Exchanges the direction and translates the translation back.
    void swapDirection();
    void clear();
    void openInGoogle();
    void copyTranslation();

    // The link "Open in Google" opens, every value fully percent-encoded.
    static QUrl websiteUrl(const QString& source, const QString& target, const QString& text);

    // Called after any of the values above changed.
    std::function<void()> onChange;

private:
    void sourceTextDidChange();
    void cancelRequests();
    void settle(QString translation, std::optional<QString> detected, std::optional<QString> status);
    void changed();

    Services s_;
    QString sourceText_;
    QString sourceLanguage_;
    QString targetLanguage_;
    QString translatedText_;
    std::optional<QString> detectedSourceLanguage_;
    bool isTranslating_ = false;
    std::optional<QString> statusMessage_;

    ScheduledTask typingPause_;
    // The running request's receiver: dropping it cancels the request.
    std::unique_ptr<QObject> activeRequest_;
    std::uint64_t requestId_ = 0;
    bool suppressAutoTranslate_ = false;
    bool suppressLanguageChange_ = false;
};

}  // namespace tolva
