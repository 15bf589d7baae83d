// Script text as --script reads it off disk: the parser and its word and member-name helpers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const app::ScriptParseResult parsed = app::parseScript(text);
    // Every rejection names the line it stopped at.
    if (!parsed.error.empty() && !parsed.error.starts_with("line ")) {
        std::abort();
    }
    for (const app::ScriptAction& a : parsed.script.actions) {
        if (a.line < 1 || a.count < 0) {
            std::abort();
        }
    }
    std::vector<std::string> words;
    std::string error;
    app::tokenizeScriptLine(text, words, &error);
    app::parseMemberName(text);
    return 0;
}
