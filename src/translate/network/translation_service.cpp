/*
 * Turns one text into one HTTP POST and its reply into one outcome. translate() settles blank,
 * overlong and unroutable input itself, with a posted answer; everything else goes to an exchange
 * object that watches the reply. Reply signals and two timeouts all lead to answer(), which takes
 * the callback, shuts the exchange down and then calls it. The exchange is a child of the service,
 * so deleting the service drops the requests still open without answering them.
 */
#include "translate/network/translation_service.h"

#include <QMetaObject>
#include <QNetworkRequest>
#include <QPointer>

#include "core/google_translate_parser.h"
#include "platform/scheduler.h"
#include "translate/translation_text.h"

namespace tolva {

namespace {

// One request in flight: owns its reply and its two timeouts and answers the
// caller exactly once, unless the caller's receiver went first (then the
// exchange is aborted and nothing is called).
class TranslationExchange final : public QObject {
public:
    TranslationExchange(IScheduler& scheduler, QNetworkReply* reply, QObject* receiver,
                        ITranslationService::Done done, QObject* parent)
        : QObject(parent), scheduler_(scheduler), reply_(reply), receiver_(receiver), done_(std::move(done)) {
        // The exchange becomes the reply's parent, so deleting the exchange deletes the reply as
        // well.
        reply_->setParent(this);
        connect(receiver, &QObject::destroyed, this, [this] { end(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { replyFinished(); });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { headersArrived(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { dataArrived(); });
        // Sending counts as progress too, so a slow upload does not use up the idle time.
        connect(reply_, &QNetworkReply::uploadProgress, this, [this] { restartIdleTimeout(); });
        restartIdleTimeout();
        // Unlike the idle timeout, this one is never restarted. A server that sends a little every
        // 10 seconds keeps the 20-second idle timeout from firing, yet the request still fails at
        // 30 seconds.
        totalTimeout_ = scheduler_.schedule(TranslationService::kTotalTimeout, [this] {
            // This task has already fired, so its id is cleared before fail() leads to
            // cancelTimeouts(), which would otherwise cancel it.
            totalTimeout_ = 0;
            fail(TranslationError::network(TranslationService::timeoutDetail()));
        });
    }

    // Needed when the service is deleted with the request open: end() has not run then, and the
    // scheduled tasks still hold a pointer to this object.
    ~TranslationExchange() override { cancelTimeouts(); }

private:
    void restartIdleTimeout() {
        if (idleTimeout_) scheduler_.cancel(idleTimeout_);
        idleTimeout_ = scheduler_.schedule(TranslationService::kIdleTimeout, [this] {
            idleTimeout_ = 0;
            fail(TranslationError::network(TranslationService::timeoutDetail()));
        });
    }

    void cancelTimeouts() {
        if (idleTimeout_) scheduler_.cancel(idleTimeout_);
        if (totalTimeout_) scheduler_.cancel(totalTimeout_);
        idleTimeout_ = totalTimeout_ = 0;
    }

    void headersArrived() {
        restartIdleTimeout();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // A reply need not announce its length; dataArrived() then catches an oversized body as it
        // comes in.
        if (length.isValid() && length.toLongLong() > TranslationService::kMaxReplyBytes) tooLarge();
    }

    void dataArrived() {
        restartIdleTimeout();
        // Nothing is read before the reply finishes, so the bytes available are the whole body so
        // far. Exactly 2,097,152 bytes still pass; one more ends the exchange.
        if (reply_->bytesAvailable() > TranslationService::kMaxReplyBytes) tooLarge();
    }

    // An oversized body of a refused request still reports the refusal.
    void tooLarge() {
        // A 503 with a huge error page becomes "HTTP 503.", while a 200 with a huge body, or one
        // without a status, is an invalid response.
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200) {
            fail(TranslationError::network(QStringLiteral("HTTP %1.").arg(status.toInt())));
        } else {
            fail(TranslationError::invalidResponse());
        }
    }

    void replyFinished() {
        const QNetworkReply::NetworkError error = reply_->error();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A refused request says so by its status, even when its body then
        // broke off; otherwise a failed exchange says what failed.
        if (error != QNetworkReply::NoError) {
            if (status.isValid() && status.toInt() != 200) {
                fail(TranslationError::network(QStringLiteral("HTTP %1.").arg(status.toInt())));
            } else if (!status.isValid() && error >= QNetworkReply::ProtocolUnknownError &&
                       error <= QNetworkReply::ProtocolFailure) {
                // Something answered, but not in HTTP.
                fail(TranslationError::invalidResponse());
            } else {
                // Reached with status 200 when the body broke off, or with no status when no HTTP
                // answer came, as for a host that was not found.
                fail(TranslationError::network(TranslationService::failureDetail(error)));
            }
            return;
        }
        // No error but no status either: the reply did not come over HTTP.
        if (!status.isValid()) {
            fail(TranslationError::invalidResponse());
            return;
        }
        if (status.toInt() != 200) {
            fail(TranslationError::network(QStringLiteral("HTTP %1.").arg(status.toInt())));
            return;
        }
        const QByteArray body = reply_->readAll();
        // Checked again on the complete body, so the parser never gets more than the limit
        // whatever the earlier signals reported.
        if (body.size() > TranslationService::kMaxReplyBytes) {
            fail(TranslationError::invalidResponse());
            return;
        }
        if (auto result = GoogleTranslateParser::parse(body)) {
            answer(std::move(*result));
        } else {
            fail(TranslationError::invalidResponse());
        }
    }

    void fail(TranslationError error) { answer(std::move(error)); }

    void answer(ITranslationService::Outcome outcome) {
        // Taken out first because end() clears done_. A second call finds it empty and delivers
        // nothing, which keeps the answer to at most one.
        ITranslationService::Done done = std::exchange(done_, nullptr);
        const bool deliver = done && receiver_;
        end();
        // Called last, from local copies, when the timeouts are cancelled and the reply is cut
        // off, so the caller's code meets a finished exchange.
        if (deliver) done(std::move(outcome));
    }

    // Stops everything and goes; the reply's own signals no longer reach us.
    void end() {
        // The receiver can still be destroyed between an answer and the deferred deletion, which
        // calls this a second time.
        if (ended_) return;
        ended_ = true;
        done_ = nullptr;
        cancelTimeouts();
        if (reply_) {
            // Must come before abort(), which emits finished() itself and would run
            // replyFinished() in the middle of the shutdown.
            reply_->disconnect(this);
            if (reply_->isRunning()) reply_->abort();
        }
        disconnect();
        // Deferred because this often runs inside a signal of the reply, which is deleted together
        // with this object.
        deleteLater();
    }

    IScheduler& scheduler_;
    QPointer<QNetworkReply> reply_;
    QPointer<QObject> receiver_;
    ITranslationService::Done done_;
    IScheduler::TaskId idleTimeout_ = 0;
    IScheduler::TaskId totalTimeout_ = 0;
    bool ended_ = false;
};

}  // namespace

QUrl TranslationService::defaultEndpoint() {
    return QUrl(QStringLiteral("https://translate.googleapis.com"));
}

TranslationService::TranslationService(IScheduler& scheduler, QUrl endpoint, QObject* parent)
    : QObject(parent), scheduler_(scheduler), endpoint_(std::move(endpoint)) {
    // No disk cache is set, and the default cookie jar lives in memory only.
    network_.setCache(nullptr);
    network_.setStrictTransportSecurityEnabled(false);
}

TranslationService::~TranslationService() = default;

QByteArray TranslationService::formBody(const QString& text, const QString& source, const QString& target) {
    // Text "a+b" from "en" to "de" gives client=gtx&sl=en&tl=de&dt=t&q=a%2Bb.
    return TranslationText::encodedPairs({{QStringLiteral("client"), QStringLiteral("gtx")},
                                          {QStringLiteral("sl"), source},
                                          {QStringLiteral("tl"), target},
                                          {QStringLiteral("dt"), QStringLiteral("t")},
                                          {QStringLiteral("q"), text}});
}

QString TranslationService::timeoutDetail() { return QStringLiteral("The request timed out."); }

QString TranslationService::failureDetail(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
        case E::ConnectionRefusedError:
            return QStringLiteral("The server refused the connection.");
        case E::RemoteHostClosedError:
            return QStringLiteral("The connection closed before the reply was complete.");
        case E::HostNotFoundError:
            return QStringLiteral("The server could not be found.");
        case E::TimeoutError:
            return timeoutDetail();
        // The abort made by end() does not arrive here, since the reply is disconnected first.
        case E::OperationCanceledError:
            return QStringLiteral("The request was cancelled.");
        case E::SslHandshakeFailedError:
            return QStringLiteral("A secure connection to the server could not be made.");
        case E::TemporaryNetworkFailureError:
        case E::NetworkSessionFailedError:
            return QStringLiteral("The network connection was lost.");
        case E::TooManyRedirectsError:
        case E::InsecureRedirectError:
            return QStringLiteral("The server redirected the request elsewhere.");
        case E::ProxyConnectionRefusedError:
        case E::ProxyConnectionClosedError:
        case E::ProxyNotFoundError:
        case E::ProxyTimeoutError:
        case E::ProxyAuthenticationRequiredError:
            return QStringLiteral("The proxy server could not be used.");
        default:
            return QStringLiteral("The network request failed.");
    }
}

void TranslationService::translate(const QString& text, const QString& source, const QString& target,
                                   QObject* receiver, Done done) {
    if (!receiver || !done) return;
    // Posts the answer to the receiver, so the callback never runs inside translate() and is
    // dropped if the receiver is destroyed before its turn.
    const auto later = [receiver](Done done, Outcome outcome) {
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done), outcome = std::move(outcome)] { done(outcome); },
            Qt::QueuedConnection);
    };
    const QString trimmed = TranslationText::trimmed(text);
    // Blank text is a success with an empty result, and nothing is sent.
    if (trimmed.isEmpty()) return later(std::move(done), TranslationResult{});
    // Counted after trimming and in user-perceived characters: 5,000 are sent, 5,001 are refused.
    if (TranslationText::characterCount(trimmed) > TranslationText::kMaxCharacters)
        return later(std::move(done), TranslationError::textTooLong());

    // Works on a copy, in which any path or query that came with the endpoint is replaced or
    // removed.
    QUrl url = endpoint_;
    url.setPath(QString::fromLatin1(kPath));
    url.setQuery(QString());
    // Caught before a reply exists; the caller sees the same error as for an unreadable answer.
    if (!url.isValid() || url.host().isEmpty())
        return later(std::move(done), TranslationError::invalidResponse());

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Our own timeouts run on the scheduler; Qt's would race them.
    request.setTransferTimeout(0);
    QNetworkReply* reply = network_.post(request, formBody(trimmed, source, target));
    // Not stored anywhere: the service is its parent, and the exchange deletes itself once it has
    // ended.
    new TranslationExchange(scheduler_, reply, receiver, std::move(done), this);
}

}  // namespace tolva
