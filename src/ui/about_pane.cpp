/*
 * Builds the about page as one centred column: icon badge, name and tagline, version, links and a
 * privacy note. The constructor does all the work, reading the version and website once, and the
 * page has no state to update later. The links open through Qt without a handler here, and the
 * badge paints itself on demand.
 */
#include "ui/about_pane.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "support/app_info.h"
#include "support/tolva_theme.h"
#include "ui/pane_rows.h"
#include "ui/text_styles.h"
#include "ui/tinted_gradient.h"

namespace tolva {
namespace {

// The 88 pt tinted circle with the application's icon at 64 pt.
class IconBadge final : public QWidget {
public:
    explicit IconBadge(QWidget* parent) : QWidget(parent) { setFixedSize(88, 88); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect());
        // The tint runs corner to corner, from an opacity of 0.22 through 0.077 in the middle to
        // nothing.
        QLinearGradient g(circle.topLeft(), circle.bottomRight());
        g.setColorAt(0, withOpacity(TolvaTheme::app(), 0.22));
        g.setColorAt(0.5, withOpacity(TolvaTheme::app(), 0.077));
        g.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(circle);
        QIcon icon = QApplication::windowIcon();
        // An application without a window icon gets the desktop theme's generic program icon; if
        // the theme has none either, the circle stays empty.
        if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        // The icon is centred in the badge: (88 - 64) / 2 leaves 12 on each side.
        if (!icon.isNull()) icon.paint(&p, QRect(12, 12, 64, 64));
    }
};

}  // namespace

const QString AboutPane::supportAddress = QStringLiteral("support@brellin.com");

AboutPane::AboutPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(14);
    // This stretch of 1 and the one of 2 at the end share the spare height, so the content sits
    // above the middle: of 300 px left over, 100 go above and 200 below.
    layout->addStretch(1);
    layout->addWidget(new IconBadge(this), 0, Qt::AlignHCenter);

    QLabel* name = TextStyles::label(QStringLiteral("Tarnwick"), TextStyles::largeTitle(), this);
    QLabel* tagline =
        TextStyles::secondary(QStringLiteral("Pin anything. Arrange everything."), font(), this, false);
    auto* names = PaneRows::column({name, tagline}, 4, this);
    name->setAlignment(Qt::AlignHCenter);
    tagline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(names, 0, Qt::AlignHCenter);

    version_ = TextStyles::secondary(QStringLiteral("Version ") + AppInfo::version() + QStringLiteral(" (") +
                                         AppInfo::build() + QLatin1Char(')'),
                                     TextStyles::callout(), this, false);
    version_->setObjectName(QStringLiteral("version"));
    // Lets the user select the version and copy it, for example into a support message.
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(version_, 0, Qt::AlignHCenter);

    QWidget* line = PaneRows::divider(this);
    line->setFixedWidth(260);
    layout->addWidget(line, 0, Qt::AlignHCenter);

    const QString tint = TolvaTheme::app().name();
    QString html = QStringLiteral("<a style=\"color:%1; text-decoration:none\" href=\"%2\">Website</a>")
                       .arg(tint, AppInfo::website().toString(QUrl::FullyEncoded).toHtmlEscaped());
    const QUrl mail(QStringLiteral("mailto:") + supportAddress, QUrl::StrictMode);
    // An address that does not form a valid link is left out, and the website link then stands
    // alone.
    if (mail.isValid())
        html += QStringLiteral(
                    "&nbsp;&nbsp;&nbsp;&nbsp;<a style=\"color:%1; text-decoration:none\" "
                    "href=\"%2\">Email support</a>")
                    .arg(tint, mail.toString(QUrl::FullyEncoded).toHtmlEscaped());
    links_ = TextStyles::label(html, TextStyles::callout(), this);
    links_->setObjectName(QStringLiteral("links"));
    links_->setTextFormat(Qt::RichText);
    // The label passes a clicked link to the desktop itself, so linkActivated is not emitted.
    links_->setOpenExternalLinks(true);
    layout->addWidget(links_, 0, Qt::AlignHCenter);

    QFont privacyFont = TextStyles::callout();
    privacyFont.setWeight(QFont::Medium);
    QWidget* privacy = PaneRows::symbolText(
        QStringLiteral("lock.shield.fill"),
        QStringLiteral(
            "Pins and on-device OCR stay on your computer. Video pages and Google Translate use the "
            "network when you ask."),
        privacyFont, TolvaTheme::calendar(), this);
    // A fixed width lets the text wrap to as many lines as it needs.
    privacy->setFixedWidth(460);
    // Centres the last label found in the row. Calling last() needs a non-empty list, so the row
    // must hold at least one label.
    if (auto* text = privacy->findChildren<QLabel*>().last()) text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(privacy, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

}  // namespace tolva
