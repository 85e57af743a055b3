#pragma once
// The escape of a JSON text's byte below 0x80, shared by the codec and the server's row writer so
// that both write the same bytes.

namespace sup {

// Writes the escape of c (a '"', a '\\' or a control byte) at w; gives the end of what it wrote.
inline char *jsonEscapeAscii(char *w, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    *w++ = '\\';
    switch (c) {
    case '"':
        *w++ = '"';
        break;
    case '\\':
        *w++ = '\\';
        break;
    case '\n':
        *w++ = 'n';
        break;
    case '\r':
        *w++ = 'r';
        break;
    case '\t':
        *w++ = 't';
        break;
    case '\b':
        *w++ = 'b';
        break;
    case '\f':
        *w++ = 'f';
        break;
    default:
        *w++ = 'u';
        *w++ = '0';
        *w++ = '0';
        *w++ = kHex[c >> 4];
        *w++ = kHex[c & 15];
    }
    return w;
}

} // namespace sup
