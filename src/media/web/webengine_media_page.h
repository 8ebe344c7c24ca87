#pragma once

#include <memory>

#include <QColor>
#include <QJsonValue>
#include <QObject>
#include <QPointer>

#include "media/media_web_page.h"

class QWebChannel;
class QWebEngineProfile;
class QQuickWidget;
class QWebEngineView;

namespace tolva {

class WebEngineMediaPageImpl;

// The page scripts' way back to the window: the one object the web channel
// offers to pages. Pages are untrusted; the window checks what arrives.
class MediaPageBridge final : public QObject {
    Q_OBJECT
public:
    explicit MediaPageBridge(const IMediaWebPage::Host& host, QObject* parent = nullptr)
        : QObject(parent), host_(host) {}
    Q_INVOKABLE void post(const QJsonValue& name, const QJsonValue& body);

private:
    const IMediaWebPage::Host& host_;
};

// The video window's page on Qt WebEngine: one persistent named profile, the
// page scripts injected when each document is created, a web channel for the
// page messages, and a page that refuses devices, file pickers and windows
// nobody clicked for.
class WebEngineMediaPage final : public IMediaWebPage {
public:
    WebEngineMediaPage(const Config& config, const Host& host);
    ~WebEngineMediaPage() override;

    QWidget* widget() override;
    void load(const QUrl& url) override;
    void setHtml(const QString& html, const QUrl& baseUrl) override;
    void runScript(const QString& script) override;
    void back() override;
    void forward() override;
    void reload() override;
    void stop() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    QUrl url() const override;
    qint64 rendererProcessId() const override;
    void setSeeThrough(bool on) override;
    void setBackdrop(const QColor& color) override;
    void setOpacity(double value, bool blended) override;
    void setLifecycle(Lifecycle state) override;
    QByteArray saveHistory() const override;
    void restoreHistory(const QByteArray& saved) override;

private:
    // Puts the base colour, the opacity and the backdrop into the current
    // document and every later one.
    void applyLook();
    void applyViewOpacity();
    void applySceneLook(QQuickWidget* scene);

    Host host_;
    bool seeThrough_ = false;
    QColor backdrop_ = Qt::black;
    double opacity_ = 1;
    bool blended_ = false;
    QWebEngineProfile* profile_ = nullptr;
    QPointer<QWebEngineView> view_;
    WebEngineMediaPageImpl* page_ = nullptr;
    QWebChannel* channel_ = nullptr;
    MediaPageBridge* bridge_ = nullptr;
};

}  // namespace tolva
