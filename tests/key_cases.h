// The table of key cases (tests/key_cases.txt), read by the key policy's unit test and by the
// tests that drive the window and the Windows program with real keys.
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace key_cases {

struct KeyCase {
    std::string place;               // as KeyboardEvent.code names it
    std::set<std::string> modifiers; // shift, ctrl, alt, altgr, logo
    bool held = false;
    std::string layout; // us or cz
    std::string types;  // UTF-8, empty for none
    std::vector<int> press;
    std::vector<int> repeat; // each auto-repeat's codes, when held
    bool browserKeeps = false;
    int line = 0;

    bool Has(const std::string& modifier) const { return modifiers.contains(modifier); }
    std::string Name() const {
        std::string name = "line " + std::to_string(line) + ": ";
        for (const std::string& m : modifiers)
            name += m + "+";
        return name + place + (held ? " held" : "") + " (" + layout + ")";
    }
};

inline std::vector<int> ParseCodes(const std::string& text) {
    std::vector<int> codes;
    if (text == "-")
        return codes;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        codes.push_back(std::stoi(item));
    return codes;
}

inline std::vector<KeyCase> Read(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read the key cases " + path);
    std::vector<KeyCase> cases;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        KeyCase c;
        std::string modifiers, press, codes, page;
        if (!(fields >> c.place >> modifiers >> press >> c.layout >> c.types >> codes >> page))
            throw std::runtime_error(path + ":" + std::to_string(number) + ": too few fields");
        c.line = number;
        if (modifiers != "-") {
            std::istringstream parts(modifiers);
            for (std::string m; std::getline(parts, m, '+');)
                c.modifiers.insert(m);
        }
        c.held = press == "held";
        if (c.types == "none")
            c.types.clear();
        else if (c.types == "\u2423")
            c.types.assign(1, ' '); // not = " ": GCC 12 at -O3 warns of an overlap there
        const auto slash = codes.find('/');
        c.press = ParseCodes(codes.substr(0, slash));
        if (c.held != (slash != std::string::npos))
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": a held key's codes need the repeat's after a /");
        if (c.held)
            c.repeat = ParseCodes(codes.substr(slash + 1));
        c.browserKeeps = page == "browser";
        cases.push_back(c);
    }
    return cases;
}

} // namespace key_cases
