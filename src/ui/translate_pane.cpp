/*
 * Fills a settings form with two language pickers, a consent switch and two notes. Each control is
 * first made by the SettingsBinder from a settings key, a label and a pair of lambdas that read
 * and write the value, and is then placed in a form section. The pane keeps no members of its own;
 * the settings hold the values.
 */
#include "ui/translate_pane.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "core/translate_languages.h"
#include "ui/pane_rows.h"
#include "ui/settings_binder.h"
#include "ui/settings_form.h"
#include "ui/text_styles.h"
#include "ui/toggle_switch.h"

namespace tolva {
namespace {

// Pairs each language's name with its code, name first, in the order given. An empty list gives an
// empty result.
SettingsBinder::Options options(const QList<TranslateLanguage>& languages) {
    SettingsBinder::Options list;
    for (const TranslateLanguage& l : languages) list.emplace_back(l.name, l.code);
    return list;
}

}  // namespace

TranslatePane::TranslatePane(SettingsStore& settings, QWidget* parent) : QWidget(parent) {
    // Parented to the pane, so it is still there after the constructor returns.
    auto* binder = new SettingsBinder(settings, this);
    auto* form = new SettingsForm(this);
    PaneRows::fill(this, form);

    // Reading and writing use different members: the picker is given resolvedSourceLanguage(), but
    // a choice is stored in sourceLanguage itself. The value shown can therefore differ from the
    // raw stored one.
    QComboBox* from = binder->picker(
        QStringLiteral("translate.sourceLanguage"), QStringLiteral("Translate from"),
        options(TranslateLanguages::sourceOptions()),
        [](const AppSettings& s) { return QVariant(s.translate.resolvedSourceLanguage()); },
        [](AppSettings& s, const QVariant& v) { s.translate.sourceLanguage = v.toString(); });
    // The target has the same split between resolved and stored value, but takes its choices from
    // a list of its own.
    QComboBox* to = binder->picker(
        QStringLiteral("translate.targetLanguage"), QStringLiteral("Translate to"),
        options(TranslateLanguages::targetOptions()),
        [](const AppSettings& s) { return QVariant(s.translate.resolvedTargetLanguage()); },
        [](AppSettings& s, const QVariant& v) { s.translate.targetLanguage = v.toString(); });
    // Both pickers get the same limits: a popup of up to 16 entries before it scrolls, and a
    // minimum width that short language names cannot reduce.
    for (QComboBox* box : {from, to}) {
        box->setMaxVisibleItems(16);
        box->setMinimumWidth(180);
    }
    // addSection() returns the section, which addRow() needs as its target. Keeping it in a
    // variable lets both pickers share one header and one explanation.
    QWidget* direction = form->addSection(
        form->textHeader(QStringLiteral("Default direction")),
        QStringLiteral(
            "The translator window starts with this direction. The Copied Text preview uses this target "
            "language too, and changing it there updates this setting."));
    form->addRow(direction, PaneRows::labelled(QStringLiteral("Translate from"), from));
    form->addRow(direction, PaneRows::labelled(QStringLiteral("Translate to"), to));

    // The switch records consent as a flag in the settings; nothing is sent from this pane.
    ToggleSwitch* consent = binder->toggle(
        QStringLiteral("translate.hasAcceptedNetworkTranslation"), QStringLiteral("Enable Google Translate"),
        [](const AppSettings& s) { return s.translate.hasAcceptedNetworkTranslation; },
        [](AppSettings& s, bool on) { s.translate.hasAcceptedNetworkTranslation = on; });
    // This section takes a single row, so it is created in place instead of being kept in a
    // variable.
    form->addRow(
        form->addSection(nullptr,
                         QStringLiteral("Copied screen text and text you type in the translator are sent to "
                                        "Google Translate only when you ask to translate. Tarnwick does not "
                                        "store translation text. This uses Google's free web endpoint, which "
                                        "may be rate-limited; the translator offers an Open in Google "
                                        "fallback.")),
        PaneRows::labelled(QStringLiteral("Enable Google Translate"), consent));

    // Both notes go into this one section, which has no header and no explanation.
    QWidget* notes = form->addSection(nullptr);
    form->addRow(
        notes, PaneRows::symbolText(QStringLiteral("text.viewfinder"),
                                    QStringLiteral("When you copy text from a screen region, press Translate "
                                                   "in the preview. The translation section stays hidden "
                                                   "until you ask for it."),
                                    TextStyles::callout()));
    form->addRow(notes,
                 PaneRows::symbolText(QStringLiteral("lock.shield"),
                                      QStringLiteral("OCR happens on your computer; only the text you choose "
                                                     "to translate is sent to Google Translate."),
                                      TextStyles::callout()));
}

}  // namespace tolva
