// Seed corpus of URL resolution and the URL gate: a base, a zero byte, a relative URL.
#include "fuzz/seeds/Seeds.h"

#include <string>

TVX_SEEDS(url) {
    const auto pair = [&](const std::string& base, const std::string& relative) {
        std::string joined = base;
        joined += '\0';
        joined += relative;
        add(tvxtest::Bytes(joined.begin(), joined.end()));
    };
    const std::string web = "http://a/b/c/d;p?q#f";
    for (const char* relative : {"g", "./g", "../g", "../../../g", "g/./h", "g/../h", "d/..", "./g/.", "?y", "#s",
                                 ";x", "g;x?y#s", "//g", "/g", "", "g?x=a:b", "g#s?t;u", "javascript:alert(1)",
                                 "mailto:a@b.c", "file:///etc/passwd", "HTTPS://x/y", "ftp://x/../y", "a\tb"})
        pair(web, relative);
    pair("file:///home/user/page.html", "world.zo");
    pair("file:///home/user/page.html", "FILE:/x");
    pair("", "w.zo");
    pair("//h/a/b", "c");
    pair("mailto:someone", "x/y");
    std::string deep = "http://h/";
    std::string up;
    for (int i = 0; i < 300; ++i) deep += "s/", up += "../";
    pair(deep, up + "g");
    // No zero byte: no base at all.
    for (const std::string& alone : {std::string("http://x/w.zo"), std::string("w.zo"), std::string("/abs/./w/../x")})
        add(tvxtest::Bytes(alone.begin(), alone.end()));
}
