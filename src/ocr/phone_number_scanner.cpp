#include "ocr/phone_number_scanner.h"

#include <QLocale>

#include "ocr/ocr_backend_module.h"

namespace tolva {

QString PhoneNumberScanner::userRegion() {
    const QString code = QLocale::territoryToCode(QLocale::system().territory());
    return code.size() == 2 ? code : QStringLiteral("US");
}

std::vector<PhoneNumberScanner::Match> PhoneNumberScanner::scan(const QString& text, const QString& region) {
    // The text-recognition service closes the module once its reads are
    // done; a scan that had to open it again closes it after itself.
    OcrBackendModule& module = OcrBackendModule::program();
    const bool wasOpen = module.isOpen();
    std::vector<Match> matches;
    {
        const OcrBackendModule::Use use(module);
        if (use.backend()) matches = use.backend()->phoneNumbers(text, region);
    }
    if (!wasOpen) module.close();
    return matches;
}

}  // namespace tolva
