#include "pins/qt_pin_sheets.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "support/qt_alert_presenter.h"

namespace tolva {

namespace {

QList<QDialog*> sheetsOn(QWidget* window) {
    QList<QDialog*> sheets;
    if (!window) return sheets;
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) sheets << dialog;
    return sheets;
}

}  // namespace

bool QtPinSheets::hasSheet(QWidget* window) const { return !sheetsOn(window).isEmpty(); }

void QtPinSheets::present(QWidget* window, const Alert& alert, int defaultButton, std::function<void(int)> done) {
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(QStringLiteral("Tarnwick"));
    box->setIcon(messageBoxIcon(alert.style));
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);

    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // One role for all keeps the buttons in the given order.
        QPushButton* b = box->addButton(titles[i], QMessageBox::AcceptRole);
        b->setAutoDefault(false);
        buttons << b;
    }
    if (defaultButton >= 0 && defaultButton < buttons.size())
        box->setDefaultButton(static_cast<QPushButton*>(buttons[defaultButton]));
    // Escape (and ending the sheet) answers with the last button: "Cancel",
    // or the only one.
    box->setEscapeButton(buttons.last());

    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answered, done = std::move(done)](int) {
        if (*answered) return;
        *answered = true;
        const qsizetype index = buttons.indexOf(box->clickedButton());
        if (done) done(Alert::kFirstButton + int(index < 0 ? buttons.size() - 1 : index));
    });
    box->open();
}

void QtPinSheets::endSheets(QWidget* window) {
    for (QDialog* dialog : sheetsOn(window)) dialog->reject();
}

}  // namespace tolva
