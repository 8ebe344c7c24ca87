/*
 * Shows alerts as message boxes attached to a window and hands the answer to a callback. present()
 * returns at once, since open() does not block; the callback runs when the box finishes. Open
 * sheets are not recorded: the other two methods find them by searching the window's children.
 */
#include "pins/qt_pin_sheets.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include "support/qt_alert_presenter.h"

namespace tolva {

namespace {

QList<QDialog*> sheetsOn(QWidget* window) {
    QList<QDialog*> sheets;
    if (!window) return sheets;
    // Visibility matters: a closed box stays a child until its deferred deletion, and must no
    // longer count as a sheet.
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) sheets << dialog;
    return sheets;
}

}  // namespace

bool QtPinSheets::hasSheet(QWidget* window) const { return !sheetsOn(window).isEmpty(); }

void QtPinSheets::present(QWidget* window, const Alert& alert, int defaultButton, std::function<void(int)> done) {
    auto* box = new QMessageBox(window);
    box->setWindowFlags(alertWindowFlags());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Titled by its question, as every alert.
    box->setWindowTitle(alert.message.isEmpty() ? QStringLiteral("Tarnwick") : alert.message);
    box->setIcon(messageBoxIcon(alert.style));
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);

    Alert shown = alert;
    shown.defaultButton = defaultButton;
    // Escape (and ending the sheet) answers with the last button: "Cancel",
    // or the only one.
    const int last = alert.buttons.isEmpty() ? 0 : int(alert.buttons.size()) - 1;
    const QList<QAbstractButton*> buttons = addAlertButtons(*box, shown, last);

    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answered, done = std::move(done)](int) {
        if (*answered) return;
        *answered = true;
        // reject() clicks no button, so indexOf() yields -1 and the last one answers: with two
        // buttons, kFirstButton + 1.
        const qsizetype index = buttons.indexOf(box->clickedButton());
        if (done) done(Alert::kFirstButton + int(index < 0 ? buttons.size() - 1 : index));
    });
    box->open();
}

void QtPinSheets::endSheets(QWidget* window) {
    // Each rejection emits finished(), so the sheet's callback still runs.
    for (QDialog* dialog : sheetsOn(window)) dialog->reject();
}

}  // namespace tolva
