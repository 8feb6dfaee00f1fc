#pragma once

#include <QString>
#include <charconv>
#include <cstring>
#include <expat.h>

// What the readers of the workbook's XML parts share: names without their namespace prefix,
// attribute look-up, and the interface through which a part's events reach its handler (from
// expat or from the fast reader of the large parts).
namespace xlsx::detail {

// The local name of an element or attribute ("x:c" → "c").
inline const char *localName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

inline bool is(const char *name, const char *expected)
{
    return std::strcmp(localName(name), expected) == 0;
}

inline const char *attr(const char **atts, const char *name)
{
    for (; atts && *atts; atts += 2) {
        if (std::strcmp(localName(atts[0]), name) == 0) {
            return atts[1];
        }
    }
    return nullptr;
}

// A whole number written in full (an attribute's value, a cell's index); false for anything else.
inline bool parseInt(const char *s, qint64 &out)
{
    if (!s) {
        return false;
    }
    const char *end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end;
}

// A handler of one part's XML events. A handler never throws (expat is C code): it records its
// failure with fail(), which stops the parser.
class PartHandler {
public:
    virtual ~PartHandler() = default;
    virtual void start(const char *name, const char **atts) = 0;
    virtual void end(const char *name) = 0;
    virtual void text(const char *s, int len) = 0;

    void fail(QString reason)
    {
        if (_error.isEmpty()) {
            _error = std::move(reason);
        }
        if (_parser) {
            XML_StopParser(_parser, XML_FALSE);
        }
    }
    [[nodiscard]] const QString &error() const { return _error; }
    XML_Parser _parser = nullptr;

private:
    QString _error;
};

} // namespace xlsx::detail
