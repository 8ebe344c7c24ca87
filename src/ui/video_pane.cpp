/*
 * Builds the default opacity slider and a block for the last video, which shows either the link
 * with its Forget button or a line saying there is none. The button only clears the stored link.
 * The link, the visibility of both parts and the footer are set solely in the callback given to
 * follow().
 */
#include "ui/video_pane.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/hotkey_action.h"
#include "ui/pane_rows.h"
#include "ui/settings_binder.h"
#include "ui/settings_form.h"
#include "ui/text_styles.h"

namespace tolva {

VideoPane::VideoPane(SettingsStore& settings, QWidget* parent) : QWidget(parent) {
    auto* binder = new SettingsBinder(settings, this);
    auto* form = new SettingsForm(this);
    PaneRows::fill(this, form);

    // The slider runs from 20 to 100 percent while the setting is a fraction, 1.0 being 100%. The
    // address of opacityText_ goes in as an out-parameter for the label that opacityText()
    // returns.
    form->addRow(
        form->addSection(nullptr, QStringLiteral("Lower values make the video more transparent while the "
                                                 "controls stay fully opaque. Change the current window "
                                                 "from its half-circle button.")),
        binder->percentSlider(
            QStringLiteral("media.opacity"), QStringLiteral("Default opacity"),
            QStringLiteral("Default video opacity"), 20, 100,
            [](const AppSettings& s) { return s.media.opacity; },
            [](AppSettings& s, double v) { s.media.opacity = v; },
            // Shown as stored, not clamped: an edited file's 1.2 reads 120%.
            [](const AppSettings& s) { return PaneRows::percent(s.media.opacity); }, &opacityText_));

    // The blank text holds the footer's place until the callback below writes the real one through
    // footer_.
    QWidget* history = form->addSection(nullptr, QStringLiteral(" "));
    auto* last = new QWidget;
    auto* lastLayout = new QVBoxLayout(last);
    lastLayout->setContentsMargins(0, 0, 0, 0);
    lastLayout->setSpacing(8);
    QLabel* caption = TextStyles::secondary(QStringLiteral("Last video"), TextStyles::callout(), last, false);
    QLineEdit* link = PaneRows::selectableText(TextStyles::callout(), last);
    link->setObjectName(QStringLiteral("lastVideo"));
    auto* forget = new QPushButton(QStringLiteral("Forget Last Video"), last);
    forget->setObjectName(QStringLiteral("forgetLastVideo"));
    // Keeps Enter in a dialog from pressing this button by default.
    forget->setAutoDefault(false);
    // With binder as the context object, the connection ends when binder is destroyed, so the
    // lambda cannot run with a dead pointer.
    connect(forget, &QPushButton::clicked, binder,
            [binder] { binder->write([](AppSettings& s) { s.media.lastURL.reset(); }); });
    QWidget* linkBlock = PaneRows::column({caption, link}, 4, last);
    lastLayout->addWidget(linkBlock);
    lastLayout->addWidget(PaneRows::row({forget}, 0, last));
    QLabel* none = TextStyles::secondary(QStringLiteral("No video remembered yet."), last->font(), last);
    none->setObjectName(QStringLiteral("noVideo"));
    lastLayout->addWidget(none);
    form->addRow(history, last);
    // Must be set before follow(), because the callback writes through it.
    footer_ = form->footerOf(history);
    // The local widget pointers are captured by value; references to them would dangle once the
    // constructor returns.
    binder->follow([=, this](const AppSettings& s) {
        const bool remembered = s.media.lastURL.has_value();
        linkBlock->setVisible(remembered);
        // Hides the row that PaneRows::row() put around the button, so no empty row is left in the
        // layout.
        forget->parentWidget()->setVisible(remembered);
        none->setVisible(!remembered);
        const QString url = s.media.lastURL.value_or(QString());
        link->setText(url);
        // setText() leaves the cursor at the end, which would show the tail of a long link instead
        // of its start.
        link->setCursorPosition(0);
        link->setToolTip(url);
        // Without a binding the sentence starts "Press Not set for the last video".
        const auto combo = s.combo(HotkeyAction::openMedia);
        footer_->setText(
            QStringLiteral("Press ") + (combo ? combo->nativeText() : QStringLiteral("Not set")) +
            QStringLiteral(" for the last video, or use the tray menu. A video window floats above "
                           "every app and is independent of pins and window placement. Video pages "
                           "and Google Translate use the network; on-device OCR and the rest of "
                           "Tarnwick do not."));
    });
}

}  // namespace tolva
