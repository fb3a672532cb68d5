// The resource script's tokens: names, numbers, strings and symbols.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script_source.h"

enum class TokenKind { Name, Number, String, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;          // Name and Symbol as written; String with escapes resolved
    std::uint32_t number = 0;  // Number only
    SourceLocation location;
};

// Strings must be ASCII (other characters depend on the code page the
// script is read in); escapes give the rest.
bool TokenizeLines(const std::vector<ScriptLine>& lines, std::vector<Token>* tokens, std::string* error);
