/*
 * Replaces the web engine's page with a plain QWidget and public fields. Setters either keep the
 * last value or append to a list, and nothing is loaded or run. No callback in `host` is called
 * from here: a test calls them itself to act out what an engine would report.
 */
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "media/media_web_page.h"

namespace tolva {

// Records what the window asks of its page; the test plays the engine's part
// through the host callbacks it was given.
class FakeMediaWebPage final : public IMediaWebPage {
public:
    FakeMediaWebPage(const Config& config, const Host& host)
        : config(config), host(host), view(new QWidget) {}
    // The widget may already have been deleted by a parent; `view` is null then, and the delete
    // does nothing.
    ~FakeMediaWebPage() override { delete view.data(); }

    QWidget* widget() override { return view; }
    void load(const QUrl& url) override {
        loads.push_back(url);
        current = url;
    }
    // As with `load`, the address changes at once, here to the base address, without any loading
    // in between.
    void setHtml(const QString& html, const QUrl& baseUrl) override {
        htmls.push_back(html);
        htmlBase = baseUrl;
        current = baseUrl;
    }
    void runScript(const QString& script) override { scripts.push_back(script); }
    void back() override {}
    void forward() override {}
    void reload() override { ++reloads; }
    void stop() override { ++stops; }
    // There is no history: both directions report false, and `back` and `forward` leave no trace.
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    QUrl url() const override { return current; }
    qint64 rendererProcessId() const override { return 0; }
    void setSeeThrough(bool on) override { seeThrough = on; }
    void setLifecycle(Lifecycle state) override { lifecycles.push_back(state); }
    void setDragsWindow(bool on) override { dragsWindow = on; }
    void setBackdrop(const QColor& color) override { backdrop = color; }
    void setOpacity(double value, bool isBlended) override {
        opacity = value;
        blended = isBlended;
    }

    // Searches every script since the page was made, so an earlier match still counts after later
    // scripts.
    bool ranScriptContaining(const QString& part) const {
        for (const QString& s : scripts)
            if (s.contains(part)) return true;
        return false;
    }

    Config config;
    // A reference, unlike the copied `config`: the Host given to the constructor must outlive this
    // page.
    const Host& host;
    QPointer<QWidget> view;
    std::vector<QUrl> loads;
    std::vector<QString> htmls;
    QUrl htmlBase;
    QUrl current;
    std::vector<QString> scripts;
    // Starts on, so only a call with false shows up as a change.
    bool seeThrough = true;
    std::vector<Lifecycle> lifecycles;
    bool dragsWindow = false;
    QColor backdrop;
    double opacity = 1;
    bool blended = false;
    int reloads = 0;
    int stops = 0;
};

}  // namespace tolva
