/*
 * Draws one permission as a badge, an optional hint and the buttons that fit its state. The static
 * functions turn the service's answers into a state and the state into words, with no widget
 * involved; the constructor builds the widgets once, and refresh() then only changes their text,
 * colour and visibility. Data runs in a circle: a click calls the service, the service announces a
 * change, and the row reads everything again. No state is cached, so the service, held by
 * reference, must outlive the row.
 */
#include "ui/permission_row.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/tolva_theme.h"
#include "ui/symbol_label.h"

namespace tolva {

using Kind = PermissionsService::Kind;

// The relaunch test comes before the plain grant, because a grant that waits for a restart is also
// a grant. The set of requests is read last, so a capability that was asked for and then given
// shows as granted, not requested. Accessibility never yields restartRequired.
PermissionRow::State PermissionRow::state(Kind kind, const PermissionsService& p) {
    const bool granted =
        kind == Kind::screenRecording ? p.screenRecordingGranted() : p.accessibilityGranted();
    if (kind == Kind::screenRecording && p.screenRecordingGranted() && p.screenRecordingNeedsRelaunch())
        return State::restartRequired;
    if (granted) return State::granted;
    return p.requested().count(kind) ? State::requested : State::notRequested;
}

// Requested and not requested share one badge text; the row tells them apart by its button and its
// label.
QString PermissionRow::badgeText(State s) {
    switch (s) {
        case State::restartRequired:
            return QStringLiteral("Restart required");
        case State::granted:
            return QStringLiteral("Granted");
        default:
            return QStringLiteral("Not granted");
    }
}

// Puts the permission's title in front of the state, since the visible badge text alone does not
// say which permission it means.
QString PermissionRow::badgeAccessibleName(Kind kind, State s) {
    QString words;
    switch (s) {
        case State::restartRequired:
            words = QStringLiteral("granted, restart required");
            break;
        case State::granted:
            words = QStringLiteral("granted");
            break;
        default:
            words = QStringLiteral("not granted");
            break;
    }
    return PermissionsService::title(kind) + QStringLiteral(" permission ") + words;
}

// Only screen recording has hints, as their wording is about reopening the app. The switch names
// every state; the return after it covers a value outside the enum.
QString PermissionRow::hint(Kind kind, State s) {
    if (kind != Kind::screenRecording) return {};
    switch (s) {
        case State::restartRequired:
            return QStringLiteral("Granted. Quit and reopen Tarnwick to finish enabling capture.");
        case State::notRequested:
            return QStringLiteral("Quit and reopen Tarnwick after granting access.");
        case State::requested:
            return QStringLiteral("Already requested. Once access is given, quit and reopen Tarnwick.");
        case State::granted:
            return {};
    }
    return {};
}

// The widgets belong to the row through Qt's parent tree. refresh() at the end gives them their
// first content, so it must stay after the last of them is created.
PermissionRow::PermissionRow(Kind kind, PermissionsService& permissions, QWidget* parent)
    : QWidget(parent), kind_(kind), permissions_(permissions) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    const bool screen = kind == Kind::screenRecording;
    header->addWidget(new SymbolLabel(
        screen ? QStringLiteral("rectangle.dashed.badge.record") : QStringLiteral("accessibility"), 15,
        screen ? TolvaTheme::capture() : TolvaTheme::windows(), this));
    auto* title = new QLabel(PermissionsService::title(kind), this);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    header->addWidget(title);
    badgeBox_ = new QWidget(this);
    auto* badgeLayout = new QHBoxLayout(badgeBox_);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->setSpacing(4);
    badgeSymbol_ = new SymbolLabel(QString(), 12, Qt::black, badgeBox_);
    badgeText_ = new QLabel(badgeBox_);
    QFont caption = badgeText_->font();
    caption.setPixelSize(11);
    caption.setWeight(QFont::Medium);
    badgeText_->setFont(caption);
    badgeLayout->addWidget(badgeSymbol_);
    badgeLayout->addWidget(badgeText_);
    header->addWidget(badgeBox_);
    header->addStretch(1);
    layout->addLayout(header);

    hintRow_ = new QWidget(this);
    auto* hintLayout = new QHBoxLayout(hintRow_);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(6);
    hintSymbol_ = new SymbolLabel(QString(), 13, Qt::black, hintRow_);
    hint_ = new QLabel(hintRow_);
    hint_->setWordWrap(true);
    hintLayout->addWidget(hintSymbol_, 0, Qt::AlignTop);
    hintLayout->addWidget(hint_, 1);
    layout->addWidget(hintRow_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    action_ = new QPushButton(this);
    requested_ = new QLabel(QStringLiteral("Already requested"), this);
    requested_->setForegroundRole(QPalette::PlaceholderText);
    openSettings_ = new QPushButton(QStringLiteral("Open Settings"), this);
    openSettings_->setAccessibleName(QStringLiteral("Open the desktop's settings for ") +
                                     PermissionsService::title(kind));
    // Where the system has no settings page for the kind, the button is left out.
    openSettings_->setVisible(!PermissionsService::settingsURL(kind).isEmpty());
    actions->addWidget(action_);
    actions->addWidget(requested_);
    actions->addWidget(openSettings_);
    actions->addStretch(1);
    layout->addLayout(actions);

    // The state is read at the click, not taken from the last drawing, so an outdated button asks
    // for nothing once access is granted or already requested. The redraw follows at once, without
    // waiting for the service's notice.
    connect(action_, &QPushButton::clicked, this, [this] {
        if (currentState() == State::restartRequired)
            permissions_.relaunch();
        else if (currentState() == State::notRequested)
            permissions_.request(kind_);
        refresh();
    });
    connect(openSettings_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(PermissionsService::settingsURL(kind_)); });
    // The service announces a change before it makes it: read it afterwards.
    connect(&permissions_, &PermissionsService::willChange, this,
            [this] { QMetaObject::invokeMethod(this, &PermissionRow::refresh, Qt::QueuedConnection); });
    refresh();
}

void PermissionRow::refresh() {
    // Read once, so the badge, hint and buttons all show the same state.
    const State s = currentState();
    QString symbol;
    QColor color;
    switch (s) {
        case State::restartRequired:
            symbol = QStringLiteral("arrow.clockwise.circle.fill");
            color = TolvaTheme::capture();
            break;
        case State::granted:
            symbol = QStringLiteral("checkmark.circle.fill");
            color = TolvaTheme::calendar();
            break;
        default:
            symbol = QStringLiteral("exclamationmark.circle.fill");
            color = TolvaTheme::capture();
            break;
    }
    badgeSymbol_->setSymbol(symbol, color);
    badgeText_->setText(badgeText(s));
    // Only this label's text colour changes: its palette is copied, altered and set back.
    QPalette pal = badgeText_->palette();
    pal.setColor(QPalette::WindowText, color);
    badgeText_->setPalette(pal);
    badgeBox_->setAccessibleName(badgeAccessibleName(kind_, s));

    // Where the desktop cannot give the access at all (a Wayland session,
    // an X server without an extension), the row says why, and there is
    // nothing to request.
    const bool granted = s == State::granted || s == State::restartRequired;
    // missingReason() takes no kind, so a granted row leaves it out: the reason can concern the
    // other permission.
    const QString why = granted ? QString() : permissions_.missingReason();
    // A reason replaces the usual hint, and it is the only text an accessibility row can show
    // here.
    const QString hintText = why.isEmpty() ? hint(kind_, s) : why;
    hintRow_->setVisible(!hintText.isEmpty());
    hint_->setText(hintText);
    const bool restart = s == State::restartRequired;
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    hintSymbol_->setSymbol(
        restart ? QStringLiteral("arrow.clockwise.circle.fill") : QStringLiteral("arrow.clockwise"),
        restart ? TolvaTheme::capture() : secondary);
    QPalette hintPalette = hint_->palette();
    hintPalette.setColor(QPalette::WindowText, restart ? TolvaTheme::capture() : secondary);
    hint_->setPalette(hintPalette);

    // A reason hides both the request button and the label: notRequested with a reason leaves at
    // most Open Settings, while restartRequired keeps its button regardless. In the granted state
    // both are hidden.
    action_->setVisible(s == State::restartRequired || (s == State::notRequested && why.isEmpty()));
    requested_->setVisible(s == State::requested && why.isEmpty());
    // Granted and requested leave the old wording on the button, which is hidden in both.
    if (s == State::restartRequired) {
        action_->setText(QStringLiteral("Quit and Reopen"));
        action_->setAccessibleName(QStringLiteral("Quit and Reopen"));
        action_->setAccessibleDescription(
            QStringLiteral("Quits and opens a fresh copy of the app so screen capture takes effect."));
    } else if (s == State::notRequested) {
        action_->setText(QStringLiteral("Request Access"));
        action_->setAccessibleName(QStringLiteral("Request ") + PermissionsService::title(kind_) +
                                   QStringLiteral(" access"));
        action_->setAccessibleDescription(QStringLiteral("Asks the desktop once for this access."));
    }
}

}  // namespace tolva
