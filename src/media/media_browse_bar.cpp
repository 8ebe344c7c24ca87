/*
 * Builds, lays out and paints the row with a search field, a Search button and a button back to
 * the video-only window. Return and the Search button both end in submitSearch, which passes a
 * trimmed query to onSearch, while the third button goes straight to onVideoOnly. Both callbacks
 * are looked up when the event arrives, so the owner may set them after construction or leave them
 * empty.
 */
#include "media/media_browse_bar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "support/tolva_theme.h"

namespace tolva {

MediaBrowseBar::MediaBrowseBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Video search and browse controls"));
    searchField = new QLineEdit(this);
    searchField->setPlaceholderText(QStringLiteral("Search YouTube"));
    searchField->setAccessibleName(QStringLiteral("Search YouTube"));
    searchField->setClearButtonEnabled(true);
    QFont small = font();
    small.setPointSizeF(11);
    QFont semibold = small;
    semibold.setWeight(QFont::DemiBold);
    searchButton = new QPushButton(QStringLiteral("Search"), this);
    searchButton->setFont(semibold);
    searchButton->setAccessibleName(QStringLiteral("Search YouTube"));
    videoOnlyButton = new QPushButton(QStringLiteral("Video only"), this);
    videoOnlyButton->setFont(semibold);
    videoOnlyButton->setAccessibleName(QStringLiteral("Back to video only"));
    videoOnlyButton->setToolTip(QStringLiteral("Shrink back to the compact video-only window"));
    connect(searchField, &QLineEdit::returnPressed, this, &MediaBrowseBar::submitSearch);
    connect(searchButton, &QPushButton::clicked, this, &MediaBrowseBar::submitSearch);
    connect(videoOnlyButton, &QPushButton::clicked, this, [this] {
        if (onVideoOnly) onVideoOnly();
    });
}

void MediaBrowseBar::submitSearch() {
    const QString query = searchField->text().trimmed();
    if (query.isEmpty()) {
        QApplication::beep();
        return;
    }
    // The field shows exactly what is searched: "  cats " turns into "cats" before the query is
    // handed on.
    searchField->setText(query);
    if (onSearch) onSearch(query);
}

void MediaBrowseBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = std::max(height() - 8, 24);
    const int y = (height() - h) / 2;
    // Placed from the right edge inwards, with the field taking the rest. A row 400 wide and 36
    // high puts the buttons at x 296 and 228 and gives the field 216, leaving gaps of 6; all are
    // 28 high at y 4. The field never gets narrower than 80.
    const int videoX = w - 6 - 98;
    const int searchX = videoX - 6 - 62;
    videoOnlyButton->setGeometry(videoX, y, 98, h);
    searchButton->setGeometry(searchX, y, 62, h);
    searchField->setGeometry(6, y, std::max(searchX - 12, 80), h);
}

void MediaBrowseBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, palette().color(QPalette::Window));
    QColor tint = TolvaTheme::videoNS();
    tint.setAlphaF(0.08f);
    p.fillPath(path, tint);
    tint.setAlphaF(0.24f);
    p.setPen(QPen(tint, 1));
    p.drawPath(path);
}

}  // namespace tolva
