#pragma once

#include <vector>

#include "ocr/ocr_backend.h"

namespace tolva {

// libphonenumber's matcher over UTF-16 text: valid numbers as written.
std::vector<PhoneNumberMatch> matchPhoneNumbers(const QString& text, const QString& region);

}  // namespace tolva
