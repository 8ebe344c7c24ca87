#include "ocr/phone_number_scanner.h"

#include <QLocale>

#include "ocr/ocr_backend_module.h"

namespace tolva {

QString PhoneNumberScanner::userRegion() {
    const QString code = QLocale::territoryToCode(QLocale::system().territory());
    return code.size() == 2 ? code : QStringLiteral("US");
}

std::vector<PhoneNumberScanner::Match> PhoneNumberScanner::scan(const QString& text, const QString& region) {
    IOcrBackend* backend = OcrBackendModule::backend();
    if (!backend) return {};
    return backend->phoneNumbers(text, region);
}

}  // namespace tolva
