#include "run/log/ControlEscape.h"

namespace orvane::run {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string unescapeControls(std::string_view text, std::string* bad) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            *bad = "barra invertida no fim do campo";
            return out;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
                const int value = high * 16 + low;
                if (high < 0 || low < 0 || (value >= 0x20 && value != 0x7F)) {
                    *bad = "sequência de escape desconhecida";
                    return out;
                }
                out += static_cast<char>(value);
                i += 2;
                break;
            }
            default:
                *bad = "sequência de escape desconhecida";
                return out;
        }
    }
    return out;
}

namespace {

bool isCapital(unsigned char c) {
    // UTF-8 bytes of a translated label ("POSIÇÃO:") are let through with the ASCII capitals.
    return (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// The line starting at `rest` is one of the message's own: a label of capitals, blanks and
// digits ended by a colon, or blanks and a caret.
bool opensMessageLine(std::string_view rest) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    const std::size_t blanks = line.find_first_not_of(' ');
    if (blanks != std::string_view::npos && blanks > 0 && line.substr(blanks) == "^")
        return true;
    if (line.empty() || !isCapital(static_cast<unsigned char>(line[0])))
        return false;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == ':')
            return true;
        if (!isCapital(c) && c != ' ' && !(c >= '0' && c <= '9'))
            return false;
    }
    return false;
}

}  // namespace

std::string escapeMessageValues(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    std::size_t from = 0;
    while (from <= message.size()) {
        const std::size_t lf = message.find('\n', from);
        if (lf == std::string_view::npos) {
            out += escapeControls(message.substr(from));
            break;
        }
        out += escapeControls(message.substr(from, lf - from));
        out += opensMessageLine(message.substr(lf + 1)) ? "\n" : "\\n";
        from = lf + 1;
    }
    return out;
}

std::string escapeLiteralControls(std::string_view statement) {
    std::string out;
    out.reserve(statement.size());
    bool quoted = false;
    for (char c : statement) {
        if (c == '\'')
            quoted = !quoted;  // a doubled quote closes and opens again
        if (quoted && static_cast<unsigned char>(c) < 0x20)
            out += escapeControls(std::string_view(&c, 1));
        else
            out += c;
    }
    return out;
}

}  // namespace orvane::run
