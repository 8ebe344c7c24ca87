#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include "common/i_translation_service.h"

namespace tolva {

class IScheduler;

// The client of the web translation endpoint: one form-encoded POST per text,
// answered by the JSON array `GoogleTranslateParser` reads. Each instance has
// its own network access manager with nothing kept on disk (no cache; cookies
// only in memory). Certificate errors are never ignored, so a reply that is
// not from the endpoint's real host fails as a network error.
//
// Only the translation module (tarnwick-translate.so) and the tests link this
// class, since it alone needs Qt Network; the program reaches it through
// `ModuleTranslationService`.
class TranslationService final : public QObject, public ITranslationService {
public:
    // The endpoint the program talks to. Tests hand a server of their own on
    // the loopback interface instead; the program never does.
    static QUrl defaultEndpoint();
    static constexpr const char* kPath = "/translate_a/single";
    static constexpr const char* kUserAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 Tarnwick";

    // The longest wait for further data, and for the whole exchange.
    static constexpr double kIdleTimeout = 20;
    static constexpr double kTotalTimeout = 30;
    // A translation of 5,000 characters is a few tens of kilobytes; anything
    // far larger is not a reply of the endpoint (a captive portal, a broken
    // proxy) and is dropped before it fills memory.
    static constexpr qint64 kMaxReplyBytes = 2 * 1024 * 1024;

    // `endpoint`: scheme, host and port; the path is always kPath.
    explicit TranslationService(IScheduler& scheduler, QUrl endpoint = defaultEndpoint(),
                                QObject* parent = nullptr);
    ~TranslationService() override;

    void translate(const QString& text, const QString& source, const QString& target, QObject* receiver,
                   Done done) override;

    // client, sl, tl, dt, q in this order, every name and value fully
    // percent-encoded ("+" too, which form decoding would read as a space).
    static QByteArray formBody(const QString& text, const QString& source, const QString& target);
    // The fixed sentence a transport failure adds to the network error.
    static QString failureDetail(QNetworkReply::NetworkError error);
    static QString timeoutDetail();

private:
    IScheduler& scheduler_;
    QUrl endpoint_;
    QNetworkAccessManager network_;
};

}  // namespace tolva
