#pragma once

#include <functional>

#include <QByteArray>
#include <QColor>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace tolva {

// What the video window asks of the browser engine. The engine lives in a
// module of its own that is opened the first time the window is made, so a
// program that never shows a video never maps it; this header is all the two
// sides share, so it holds nothing but standard and Qt types.
class IMediaWebPage {
public:
    // How a navigation came about.
    enum class NavigationKind { linkClicked, typed, formSubmitted, backForward, reload, redirect, other };

    enum class NavigationDecision { allow, cancel };

    // What the window tells the engine when it asks about a navigation.
    struct NavigationRequest {
        QUrl url;
        NavigationKind kind = NavigationKind::other;
        bool isMainFrame = true;
        bool userGesture = false;
    };

    // Filled in by the window before the page is made. Every callback runs on
    // the GUI thread.
    struct Host {
        // A message a page script posted: the handler name and the body, as
        // the page sent them (any JSON type; the window checks them).
        std::function<void(const QJsonValue& name, const QJsonValue& body)> onMessage;
        std::function<NavigationDecision(const NavigationRequest&)> decideNavigation;
        // A page asked for a new window; `userGesture` tells whether a click
        // or key press of the user started it.
        std::function<void(const QUrl& url, bool userGesture)> onNewWindowRequest;
        std::function<void()> onLoadStarted;
        // How far the current load has come, 0 … 100; told whenever it moves.
        std::function<void(int percent)> onLoadProgress;
        std::function<void()> onUrlChanged;
        // ok false with an error text; a load replaced by a newer one
        // reports `cancelled` instead.
        std::function<void(bool ok, bool cancelled, const QString& error)> onLoadFinished;
        // The page's renderer process died (crashed or was killed).
        std::function<void()> onRendererGone;
        // A page's alert(); the page goes on at once, whatever the window
        // does with the text.
        std::function<void(const QString& message)> onJavaScriptAlert;
    };

    // How much of the engine a page holds: a live page; a frozen one (no
    // scripts, no timers, its renderer kept); a discarded one (no renderer,
    // nothing but its address; the next load brings it back).
    enum class Lifecycle { active, frozen, discarded };

    struct Config {
        // The folder of the persistent profile (cookies, site data, cache).
        QString storagePath;
        // The name of that profile.
        QString profileName;
        // Scripts every page of the main frame receives once its document
        // exists, in this order.
        QStringList pageScripts;
    };

    virtual ~IMediaWebPage() = default;

    // The view to put into the window; owned by the page until reparented,
    // then by its parent.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    // Runs a script in the page without waiting for its result.
    virtual void runScript(const QString& script) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QUrl url() const = 0;
    // The process id of the page's renderer, 0 when none runs (tests).
    virtual qint64 rendererProcessId() const = 0;
    // Whether the window's container shows through where the page paints no
    // background (our own player page); otherwise a page without a
    // background of its own is drawn on white, as any browser draws it.
    virtual void setSeeThrough(bool on) = 0;
    // The alpha of the page's content as a whole, 0.2 … 1.0. `blended`
    // tells whether the window's alpha reaches the screen (a compositor
    // blends the window with what lies behind it): then the content,
    // background and all, lets the windows behind show through; otherwise
    // it fades toward the page's base colour.
    virtual void setOpacity(double value, bool blended) = 0;
    // Moves the page to `state`; a page that is shown is always active.
    virtual void setLifecycle(Lifecycle state) = 0;
    // Whether a drag that starts on the page moves the window. A page drawn
    // by this process gets it from the window's own gesture; a page drawn in
    // a window of another process must hold the press back itself.
    virtual void setDragsWindow(bool) {}
    // What shows behind a see-through page. A page drawn by this process
    // shows the window's own backdrop; one drawn in a window of another
    // process covers it and draws this colour instead.
    virtual void setBackdrop(const QColor&) {}
    // The page's back and forward history with its current entry, for
    // `restoreHistory` of a page made later; empty when the page keeps none.
    virtual QByteArray saveHistory() const { return {}; }
    // Shows the current entry of a saved history, with the history around it.
    virtual void restoreHistory(const QByteArray&) {}
};

}  // namespace tolva

// The one symbol the engine module exports. The host owns the result.
extern "C" {
using TolvaCreateMediaWebPage = tolva::IMediaWebPage* (*)(const tolva::IMediaWebPage::Config*,
                                                          const tolva::IMediaWebPage::Host*);
}
#define TOLVA_MEDIA_WEB_ENTRY "tolva_create_media_web_page"
