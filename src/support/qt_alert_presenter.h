#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QMessageBox>
#include <QPointer>

#include "support/alert.h"
#include "support/alert_presenter.h"

class QDialog;

namespace tolva {

class IWindowSystem;

// The message box icon that shows an alert's style.
QMessageBox::Icon messageBoxIcon(AlertStyle style);

// Adds the alert's buttons to `box` in their order ("OK" when it has none),
// makes its Return button the default (none at all when that would be the
// destructive one) and returns them; `escape` is the button Escape answers.
QList<QAbstractButton*> addAlertButtons(QMessageBox& box, const Alert& alert, int escape);

// The frame every alert window has: a title and a close button, nothing to
// minimise or maximise, above other windows (pins included). Every alert is
// also of a fixed size.
Qt::WindowFlags alertWindowFlags();

// Alerts as windows that stay above other windows (pins included) and take
// the focus through the window manager's activation request, which it
// honours even while another program is in front. No alert runs a modal
// loop of its own: each is shown, and its answer comes back when the user
// gives it.
class QtAlertPresenter final : public QObject, public IAlertPresenter {
public:
    explicit QtAlertPresenter(IWindowSystem& windowSystem);
    ~QtAlertPresenter() override;

    void show(const Alert& alert, QWidget* parent, Answer done) override;
    void showWithTextField(const Alert& alert, const AlertTextField& field, QWidget* parent,
                           FieldAnswer done) override;
    bool amend(const Alert& shown, const Alert& now) override;

    // The alert window up now, if any.
    QDialog* openAlert() const { return open_; }
    // How many alerts wait behind the one up.
    int waitingCount() const { return int(queue_.size()) - (current_ ? 1 : 0); }

    // The object name of every alert window.
    static constexpr const char* kObjectName = "tolvaAlert";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Request {
        Alert alert;
        std::optional<AlertTextField> field;
        QPointer<QWidget> parent;
        std::vector<FieldAnswer> answers;
    };

    void enqueue(Request request);
    void showNext();
    QDialog* makeMessageBox(const Request& request);
    QDialog* makeStacked(const Request& request);
    void finish(QDialog* box, int response, const QString& text);
    // An alert shown over overlays that are all gone: shown again as any
    // other alert.
    void standAlone(QDialog* box);

    IWindowSystem& windowSystem_;
    // The alert up first, then those waiting.
    std::deque<Request> queue_;
    QPointer<QDialog> open_;
    // The same, kept as the key that tells its signals from those of alerts
    // already answered.
    QDialog* current_ = nullptr;
    // The application is quitting: no alert opens.
    bool quitting_ = false;
};

}  // namespace tolva
