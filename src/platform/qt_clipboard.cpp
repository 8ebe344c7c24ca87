#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tolva {
namespace {

const QMimeData* contents() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

}  // namespace

QtClipboard::QtClipboard(QObject* parent) : QObject(parent) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard) return;
            ++changeCount_;
            if (handler_) handler_();
        });
    }
}

QStringList QtClipboard::formats() const {
    const QMimeData* data = contents();
    return data ? data->formats() : QStringList();
}

QByteArray QtClipboard::data(const QString& mimeType) const {
    const QMimeData* data = contents();
    return data ? data->data(mimeType) : QByteArray();
}

QString QtClipboard::text() const {
    const QMimeData* data = contents();
    return data && data->hasText() ? data->text() : QString();
}

bool QtClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text, QClipboard::Clipboard);
    const QMimeData* data = contents();
    return data && data->text() == text;
}

}  // namespace tolva
