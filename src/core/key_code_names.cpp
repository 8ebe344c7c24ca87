/*
 * Maps Mac virtual key codes to the text shown for them, from one table built on first use. Names
 * are fixed: the active keyboard layout is not consulted, so code 12 is "Q" on any keyboard.
 * Callers can use the table directly or ask for a single name, which also covers codes that have
 * no entry.
 */
#include "core/key_code_names.h"

namespace tolva::KeyCodeNames {

// The reference stays valid until the program exits, and the table is never modified after its
// thread-safe construction.
const std::map<std::uint32_t, QString>& names() {
    // The codes follow no alphabetic or numeric order (22 is "6", 23 is "5"), so a name cannot be
    // computed from its neighbour. Keys such as Return (36) and the arrows (123 to 126) are given
    // as single glyphs by code point. If a code were listed twice, the map would silently keep the
    // first entry.
    static const std::map<std::uint32_t, QString> table = {
        {0, QStringLiteral("A")},      {1, QStringLiteral("S")},      {2, QStringLiteral("D")},
        {3, QStringLiteral("F")},      {4, QStringLiteral("H")},      {5, QStringLiteral("G")},
        {6, QStringLiteral("Z")},      {7, QStringLiteral("X")},      {8, QStringLiteral("C")},
        {9, QStringLiteral("V")},      {11, QStringLiteral("B")},     {12, QStringLiteral("Q")},
        {13, QStringLiteral("W")},     {14, QStringLiteral("E")},     {15, QStringLiteral("R")},
        {16, QStringLiteral("Y")},     {17, QStringLiteral("T")},     {18, QStringLiteral("1")},
        {19, QStringLiteral("2")},     {20, QStringLiteral("3")},     {21, QStringLiteral("4")},
        {22, QStringLiteral("6")},     {23, QStringLiteral("5")},     {24, QStringLiteral("=")},
        {25, QStringLiteral("9")},     {26, QStringLiteral("7")},     {27, QStringLiteral("-")},
        {28, QStringLiteral("8")},     {29, QStringLiteral("0")},     {30, QStringLiteral("]")},
        {31, QStringLiteral("O")},     {32, QStringLiteral("U")},     {33, QStringLiteral("[")},
        {34, QStringLiteral("I")},     {35, QStringLiteral("P")},     {36, QString(QChar(0x21A9))},
        {37, QStringLiteral("L")},     {38, QStringLiteral("J")},     {39, QStringLiteral("'")},
        {40, QStringLiteral("K")},     {41, QStringLiteral(";")},     {42, QStringLiteral("\\")},
        {43, QStringLiteral(",")},     {44, QStringLiteral("/")},     {45, QStringLiteral("N")},
        {46, QStringLiteral("M")},     {47, QStringLiteral(".")},     {48, QString(QChar(0x21E5))},
        {49, QStringLiteral("Space")}, {50, QStringLiteral("`")},     {51, QString(QChar(0x232B))},
        {53, QString(QChar(0x238B))},  {63, QStringLiteral("fn")},    {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},    {98, QStringLiteral("F7")},    {99, QStringLiteral("F3")},
        {100, QStringLiteral("F8")},   {101, QStringLiteral("F9")},   {103, QStringLiteral("F11")},
        {105, QStringLiteral("F13")},  {106, QStringLiteral("F16")},  {107, QStringLiteral("F14")},
        {109, QStringLiteral("F10")},  {111, QStringLiteral("F12")},  {113, QStringLiteral("F15")},
        {114, QStringLiteral("Help")}, {115, QString(QChar(0x2196))}, {116, QString(QChar(0x21DE))},
        {117, QString(QChar(0x2326))}, {118, QStringLiteral("F4")},   {119, QString(QChar(0x2198))},
        {120, QStringLiteral("F2")},   {121, QString(QChar(0x21DF))}, {122, QStringLiteral("F1")},
        {123, QString(QChar(0x2190))}, {124, QString(QChar(0x2192))}, {125, QString(QChar(0x2193))},
        {126, QString(QChar(0x2191))},
    };
    return table;
}

QString name(std::uint32_t keyCode) {
    const auto& table = names();
    const auto it = table.find(keyCode);
    // Looked up with find() because the table is const and operator[] would insert. Codes 10 and
    // 52 are absent, so they give "Key 10" and "Key 52", and the result is never empty.
    if (it != table.end()) return it->second;
    return QStringLiteral("Key ") + QString::number(keyCode);
}

}  // namespace tolva::KeyCodeNames
