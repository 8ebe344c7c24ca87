#include "support/rtf_text_extractor.h"

#include <algorithm>
#include <vector>

namespace tolva {
namespace {

// Groups deeper than this share the state of the deepest tracked group; only
// their count is kept.
constexpr int kMaxTrackedDepth = 256;
constexpr int kMaxControlWordLength = 32;
// Ten digits reach at most 9,999,999,999, which fits a long long; further digits are read past but
// not added.
constexpr int kMaxParameterDigits = 10;

struct GroupState {
    bool skip = false;       // inside a destination whose text is hidden
    int unicodeSkip = 1;     // characters that stand in for each \u
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes of the Windows code page 1252 in the range 0x80–0x9F; the rest match
// Latin-1.
char16_t fromWindows1252(unsigned char b) {
    // The escape \'93 gives 9 * 16 + 3 = 0x93, so index 0x13, or 19, and U+201C.
    static const char16_t k80[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    if (b >= 0x80 && b <= 0x9F) return k80[b - 0x80];
    return char16_t(b);
}

bool isHiddenDestination(const QByteArray& word) {
    static const char* const kDestinations[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "themedata", "datastore",
        "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "fldinst",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
        "filetbl", "revtbl", "colorschememapping", "mmathPr", "pgdsctbl", "operator", "author", "title",
        "nonshppict", "bkmkstart", "bkmkend", "xe", "tc", "private"};
    for (const char* d : kDestinations) {
        if (word == d) return true;
    }
    return false;
}

}  // namespace

std::optional<QString> RtfTextExtractor::plainText(const QByteArray& rtf) {
    if (rtf.size() > kMaxInputBytes || !rtf.startsWith("{\\rtf")) return std::nullopt;

    QString out;
    std::vector<GroupState> stack;
    stack.reserve(32);
    GroupState state;
    int untrackedDepth = 0;     // groups opened beyond kMaxTrackedDepth
    int pendingSkip = 0;        // fallback characters still to drop after \u
    bool nextGroupIgnorable = false;  // "\*" seen at the start of a group
    bool atGroupStart = false;

    auto put = [&](char16_t c) {
        if (state.skip) return;
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        out.append(QChar(c));
    };
    auto putText = [&](const char* text) {
        if (state.skip) return;
        pendingSkip = 0;
        out.append(QString::fromUtf8(text));
    };

    const qsizetype n = rtf.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            ++i;
            pendingSkip = 0;
            if (int(stack.size()) < kMaxTrackedDepth) {
                stack.push_back(state);
            } else {
                ++untrackedDepth;
            }
            atGroupStart = true;
            nextGroupIgnorable = false;
            continue;
        }
        if (c == '}') {
            ++i;
            pendingSkip = 0;
            atGroupStart = false;
            // Untracked groups are the innermost, so their closing braces are counted off before
            // the stack is popped.
            if (untrackedDepth > 0) {
                --untrackedDepth;
            } else if (!stack.empty()) {
                state = stack.back();
                stack.pop_back();
            }
            // A stray closing brace past the outermost group is ignored.
            continue;
        }
        // Bare line ends are not text. They leave atGroupStart set, so a destination word on the
        // line after its brace is still recognised.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            ++i;
            atGroupStart = false;
            put(fromWindows1252(static_cast<unsigned char>(c)));
            continue;
        }

        // A control word or symbol.
        ++i;
        if (i >= n) break;
        const char s = rtf[i];
        if (!isLetter(s)) {
            ++i;
            const bool groupStart = atGroupStart;
            atGroupStart = false;
            switch (s) {
            case '\\': case '{': case '}': put(char16_t(s)); break;
            case '~': put(0x00A0); break;
            case '_': put(u'-'); break;
            case '-': break;  // optional hyphen
            case '\t': put(u'\t'); break;
            case '\r': case '\n': putText("\n"); break;
            case '*':
                if (groupStart) nextGroupIgnorable = true;
                // The mark stays on so that the word after \* still counts as the group's first;
                // that word then hides the group, known or not.
                atGroupStart = groupStart;
                break;
            case '\'': {
                const int hi = i < n ? hexValue(rtf[i]) : -1;
                const int lo = i + 1 < n ? hexValue(rtf[i + 1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    i += 2;
                    put(fromWindows1252(static_cast<unsigned char>(hi * 16 + lo)));
                }
                break;
            }
            default: break;
            }
            continue;
        }

        QByteArray word;
        while (i < n && isLetter(rtf[i])) {
            if (word.size() < kMaxControlWordLength) word.append(rtf[i]);
            ++i;
        }
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A minus belongs to the word only before a digit; otherwise it is text, as in \tab-x,
        // which gives a tab and then -x.
        if (i < n && rtf[i] == '-' && i + 1 < n && rtf[i + 1] >= '0' && rtf[i + 1] <= '9') {
            negative = true;
            ++i;
        }
        int digits = 0;
        while (i < n && rtf[i] >= '0' && rtf[i] <= '9') {
            if (digits < kMaxParameterDigits) param = param * 10 + (rtf[i] - '0');
            ++digits;
            hasParam = true;
            ++i;
        }
        if (negative) param = -param;
        // Just one space is taken: a second one is text.
        if (i < n && rtf[i] == ' ') ++i;  // the delimiter belongs to the word

        const bool groupStart = atGroupStart;
        atGroupStart = false;
        // The word that hides a group does nothing else. Groups inside inherit the hiding, and the
        // closing brace lifts it by restoring the saved state.
        if (groupStart && (nextGroupIgnorable || isHiddenDestination(word))) {
            state.skip = true;
            nextGroupIgnorable = false;
            continue;
        }
        nextGroupIgnorable = false;

        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            putText("\n");
        } else if (word == "tab" || word == "cell") {
            putText("\t");
        } else if (word == "u" && hasParam) {
            // The parameter is a signed 16-bit number, so units above 32767 come negative: -10179
            // + 65536 = 55357, the high surrogate 0xD83D. What still falls outside 16 bits becomes
            // U+FFFD.
            long long code = param < 0 ? param + 65536 : param;
            char16_t unit = (code >= 0 && code <= 0xFFFF) ? char16_t(code) : char16_t(0xFFFD);
            if (!state.skip) out.append(QChar(unit));
            pendingSkip = state.skip ? 0 : state.unicodeSkip;
        } else if (word == "uc" && hasParam) {
            state.unicodeSkip = int(std::clamp(param, 0LL, 8LL));
        } else if (word == "emdash") {
            putText("\u2014");
        } else if (word == "endash") {
            putText("\u2013");
        } else if (word == "bullet") {
            putText("\u2022");
        } else if (word == "lquote") {
            putText("\u2018");
        } else if (word == "rquote") {
            putText("\u2019");
        } else if (word == "ldblquote") {
            putText("\u201C");
        } else if (word == "rdblquote") {
            putText("\u201D");
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            putText(" ");
        }
    }

    // Lone surrogates left by broken \u pairs become replacement characters.
    QString text;
    text.reserve(out.size());
    for (qsizetype k = 0; k < out.size(); ++k) {
        const QChar ch = out[k];
        // The ++k uses up the low half too, so that it is not seen again as a lone surrogate.
        if (ch.isHighSurrogate() && k + 1 < out.size() && out[k + 1].isLowSurrogate()) {
            text.append(ch);
            text.append(out[++k]);
        } else if (ch.isSurrogate()) {
            text.append(QChar(0xFFFD));
        } else {
            text.append(ch);
        }
    }
    return text;
}

}  // namespace tolva
