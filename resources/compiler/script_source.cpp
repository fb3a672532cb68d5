#include "script_source.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// The top script is depth 0, so a chain of 16 nested includes is accepted and a 17th fails.
constexpr int kMaxIncludeDepth = 16;
// Counts nested ConditionEvaluators, so mutually referring macros such as A defined as B and B as
// A fail instead of recursing forever.
constexpr int kMaxMacroDepth = 32;

// The extension is what follows the last dot, as long as no '/' comes after it, so "dir.v2/res"
// has none. The comparison ignores case, so "Res.H" counts as a header and ".rc" does not.
bool IsHeader(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return false;
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == "h" || extension == "c" || extension == "hpp";
}

// Only spaces and tabs are trimmed, and an all-blank line becomes empty.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Lines of a file with continuation lines joined; each keeps the number of
// its first physical line.
std::vector<ScriptLine> LogicalLines(const std::string& contents, const std::string& file) {
    std::vector<ScriptLine> lines;
    std::string current;
    int number = 1;
    int start = 1;
    std::size_t position = 0;
    // Using <= takes the segment after a final newline too, so empty contents or a trailing
    // newline yield one last empty line.
    while (position <= contents.size()) {
        const auto end = contents.find('\n', position);
        std::string physical = contents.substr(position, end == std::string::npos ? std::string::npos : end - position);
        if (!physical.empty() && physical.back() == '\r') {
            physical.pop_back();
        }
        if (current.empty()) {
            start = number;
        }
        // The backslash is dropped and the next line is appended with no space between.
        if (!physical.empty() && physical.back() == '\\') {
            physical.pop_back();
            current += physical;
        } else {
            lines.push_back({current + physical, {file, start}});
            current.clear();
        }
        ++number;
        if (end == std::string::npos) {
            break;
        }
        position = end + 1;
    }
    // A file whose last line ends in a backslash still yields its text.
    if (!current.empty()) {
        lines.push_back({current, {file, start}});
    }
    return lines;
}

// Removes // and /* */ comments, which may run over several lines, and
// leaves strings alone.
class CommentStripper {
public:
    // charLiterals is true only for headers, so an apostrophe in script text never opens a quote.
    // inBlock_ persists across calls, so block comments span lines.
    explicit CommentStripper(bool charLiterals) : charLiterals_(charLiterals) {}

    std::string Strip(const std::string& line) {
        std::string result;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (inBlock_) {
                if (c == '*' && next == '/') {
                    inBlock_ = false;
                    ++i;
                    result += ' ';
                }
                continue;
            }
            if (quote_ != '\0') {
                result += c;
                // An escaped character is copied with its backslash, so \" does not end the
                // string.
                if (c == '\\' && next != '\0') {
                    result += next;
                    ++i;
                } else if (c == quote_) {
                    quote_ = '\0';
                }
                continue;
            }
            if (c == '/' && next == '/') {
                break;
            }
            if (c == '/' && next == '*') {
                inBlock_ = true;
                ++i;
                continue;
            }
            if (c == '"' || (c == '\'' && charLiterals_)) {
                quote_ = c;
            }
            result += c;
        }
        quote_ = '\0';  // a string never runs past its line
        return result;
    }

private:
    bool charLiterals_;
    bool inBlock_ = false;
    char quote_ = '\0';
};

// The value of an #if condition.
class ConditionEvaluator {
public:
    // Only references to the text and the macros are held, so both must outlive the evaluator.
    ConditionEvaluator(const std::string& text, const std::map<std::string, Macro>& macros, int depth)
        : text_(text), macros_(macros), depth_(depth) {}

    // The whole text must parse as one expression, and leftover text is an error: "1 2" fails with
    // unexpected "2". Fail keeps only the first message.
    bool Evaluate(long* value, std::string* error) {
        *value = Or();
        Skip();
        if (!failed_ && position_ != text_.size()) {
            Fail("unexpected \"" + text_.substr(position_) + "\"");
        }
        if (failed_) {
            *error = error_;
        }
        return !failed_;
    }

private:
    void Fail(const std::string& message) {
        if (!failed_) {
            failed_ = true;
            error_ = message;
        }
    }

    void Skip() {
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) {
            ++position_;
        }
    }

    // Matches by prefix, so Comparison must try "<=" before "<", or "1<=2" would read "<" followed
    // by "=2".
    bool Take(const char* symbol) {
        Skip();
        const std::string wanted(symbol);
        if (text_.compare(position_, wanted.size(), wanted) == 0) {
            position_ += wanted.size();
            return true;
        }
        return false;
    }

    std::string Identifier() {
        Skip();
        const std::size_t start = position_;
        while (position_ < text_.size() && IsIdentifierChar(text_[position_])) {
            ++position_;
        }
        return text_.substr(start, position_ - start);
    }

    // Precedence from low to high is ||, &&, comparisons, then unary; arithmetic other than unary
    // minus is not parsed. The || and && results are normalised to 0 or 1.
    long Or() {
        long value = And();
        while (Take("||")) {
            const long right = And();
            value = (value != 0 || right != 0) ? 1 : 0;
        }
        return value;
    }

    long And() {
        long value = Comparison();
        while (Take("&&")) {
            const long right = Comparison();
            value = (value != 0 && right != 0) ? 1 : 0;
        }
        return value;
    }

    // Comparisons associate left: "1 < 2 == 1" is (1<2)==1, which is 1.
    long Comparison() {
        long value = Unary();
        for (;;) {
            if (Take("==")) {
                value = value == Unary();
            } else if (Take("!=")) {
                value = value != Unary();
            } else if (Take("<=")) {
                value = value <= Unary();
            } else if (Take(">=")) {
                value = value >= Unary();
            } else if (Take("<")) {
                value = value < Unary();
            } else if (Take(">")) {
                value = value > Unary();
            } else {
                return value;
            }
        }
    }

    long Unary() {
        // After a failure nothing more is consumed, so the recursion unwinds quickly with 0.
        if (failed_) {
            return 0;
        }
        if (Take("!")) {
            return Unary() == 0 ? 1 : 0;
        }
        if (Take("-")) {
            return -Unary();
        }
        if (Take("(")) {
            const long value = Or();
            if (!Take(")")) {
                Fail("missing )");
            }
            return value;
        }
        Skip();
        if (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
            char* end = nullptr;
            // Base 0 accepts hex and octal prefixes, and C integer suffixes are skipped, so
            // "0x10UL" reads as 16.
            const long value = std::strtol(text_.c_str() + position_, &end, 0);
            position_ = static_cast<std::size_t>(end - text_.c_str());
            while (position_ < text_.size() && std::strchr("uUlL", text_[position_]) != nullptr) {
                ++position_;
            }
            return value;
        }
        const std::string name = Identifier();
        if (name.empty()) {
            Fail("expected a number or a name");
            return 0;
        }
        // Both "defined X" and "defined(X)" test only whether X is in the table, whatever its body
        // is.
        if (name == "defined") {
            const bool parenthesised = Take("(");
            const std::string tested = Identifier();
            if (tested.empty() || (parenthesised && !Take(")"))) {
                Fail("malformed defined()");
            }
            return macros_.count(tested) != 0 ? 1 : 0;
        }
        const auto macro = macros_.find(name);
        // Names of function-like macros also evaluate to 0.
        if (macro == macros_.end() || macro->second.takesArguments) {
            return 0;  // unknown names count as 0, as in C
        }
        if (depth_ >= kMaxMacroDepth) {
            Fail("macro " + name + " expands without end");
            return 0;
        }
        long value = 0;
        std::string error;
        // The body is evaluated as a whole, not substituted as text: with X defined as "1 || 1",
        // "X && 0" is 0, where textual substitution gives 1. An empty body fails with "expected a
        // number or a name".
        ConditionEvaluator inner(macro->second.body, macros_, depth_ + 1);
        if (!inner.Evaluate(&value, &error)) {
            Fail(error);
        }
        return value;
    }

    const std::string& text_;
    const std::map<std::string, Macro>& macros_;
    int depth_;
    std::size_t position_ = 0;
    bool failed_ = false;
    std::string error_;
};

class Preprocessor {
public:
    Preprocessor(const std::vector<std::string>& includeFolders, const FileReader& read, PreprocessedScript* script)
        : includeFolders_(includeFolders), read_(read), script_(script) {}

    bool Run(const std::string& path, std::string* error) {
        std::string contents;
        if (!read_(path, &contents)) {
            *error = path + ": cannot be read";
            return false;
        }
        // RC_INVOKED is defined as 1 before the top file is read, so scripts and headers can test
        // it.
        script_->macros["RC_INVOKED"] = {"1", false};
        if (!File(path, contents, 0, error)) {
            return false;
        }
        if (!conditionals_.empty()) {
            *error = path + ": #if without #endif";
            return false;
        }
        return true;
    }

private:
    // enclosingActive is the state outside this #if, and active says whether the current branch's
    // lines are kept. taken stops later #elif and #else branches once one branch has been active.
    struct Conditional {
        bool enclosingActive;
        bool active;
        bool taken;  // some branch of this #if has been taken
        bool sawElse;
    };

    // Only the top entry is checked, because Open already folds the enclosing state into active.
    bool Active() const { return conditionals_.empty() || conditionals_.back().active; }

    // Directives are handled even in inactive regions so that nesting stays counted. A file must
    // close exactly the #ifs it opened, and an #endif that pops a parent's #if also changes the
    // size and fails here.
    bool File(const std::string& path, const std::string& contents, int depth, std::string* error) {
        script_->filesRead.push_back(path);
        const bool headerOnly = IsHeader(path);
        CommentStripper stripper(headerOnly);
        const std::size_t conditionalDepth = conditionals_.size();
        for (const ScriptLine& raw : LogicalLines(contents, path)) {
            const ScriptLine line{stripper.Strip(raw.text), raw.location};
            const std::string trimmed = Trim(line.text);
            if (!trimmed.empty() && trimmed[0] == '#') {
                if (!Directive(trimmed.substr(1), line.location, path, depth, error)) {
                    return false;
                }
            } else if (Active() && !headerOnly && !trimmed.empty()) {
                script_->lines.push_back(line);
            }
        }
        if (conditionals_.size() != conditionalDepth) {
            *error = path + ": #if without #endif";
            return false;
        }
        return true;
    }

    bool Directive(const std::string& text, const SourceLocation& location, const std::string& path, int depth,
                   std::string* error) {
        std::string rest = Trim(text);
        std::size_t nameEnd = 0;
        while (nameEnd < rest.size() && IsIdentifierChar(rest[nameEnd])) {
            ++nameEnd;
        }
        const std::string name = rest.substr(0, nameEnd);
        rest = Trim(rest.substr(nameEnd));
        auto fail = [&](const std::string& message) {
            *error = LocatedError(location, message);
            return false;
        };
        if (name == "ifdef" || name == "ifndef") {
            const bool defined = script_->macros.count(FirstWord(rest)) != 0;
            // Anything after the first identifier is ignored. A level is pushed even inside an
            // inactive region so that its #endif matches.
            Open(name == "ifdef" ? defined : !defined);
            return true;
        }
        if (name == "if") {
            long value = 0;
            // In an inactive region the condition is not evaluated, so its errors go unreported;
            // value stays 0 and Open gives an inactive level anyway.
            if (Active() && !Condition(rest, &value, error, location)) {
                return false;
            }
            Open(value != 0);
            return true;
        }
        if (name == "elif" || name == "else") {
            // An #elif or #else that follows an #else is rejected like one with no #if.
            if (conditionals_.empty() || conditionals_.back().sawElse) {
                return fail("#" + name + " without #if");
            }
            Conditional& open = conditionals_.back();
            // The default 1 makes #else active when nothing was taken. With #if 0, #elif 1, #else,
            // the #elif becomes active and the #else does not.
            long value = 1;
            if (name == "elif" && open.enclosingActive && !open.taken &&
                !Condition(rest, &value, error, location)) {
                return false;
            }
            open.sawElse = name == "else";
            open.active = open.enclosingActive && !open.taken && value != 0;
            open.taken = open.taken || open.active;
            return true;
        }
        if (name == "endif") {
            if (conditionals_.empty()) {
                return fail("#endif without #if");
            }
            conditionals_.pop_back();
            return true;
        }
        // The remaining directives, including #error and unknown names, are ignored in inactive
        // branches.
        if (!Active()) {
            return true;
        }
        if (name == "define") {
            return Define(rest, location, error);
        }
        if (name == "undef") {
            script_->macros.erase(FirstWord(rest));
            return true;
        }
        if (name == "include") {
            return Include(rest, location, path, depth, error);
        }
        if (name == "pragma") {
            if (FirstWord(rest) == "once") {
                // Only later includes that resolve to the same path string are skipped; the
                // current pass over the file goes on.
                onceFiles_.insert(path);
            }
            return true;
        }
        if (name == "error") {
            return fail("#error " + rest);
        }
        // #line is ignored, and so is a bare "#".
        if (name == "line" || name.empty()) {
            return true;
        }
        return fail("unknown directive #" + name);
    }

    // Leading blanks are not skipped, so callers pass trimmed text.
    static std::string FirstWord(const std::string& text) {
        std::size_t end = 0;
        while (end < text.size() && IsIdentifierChar(text[end])) {
            ++end;
        }
        return text.substr(0, end);
    }

    // A nested #if inside an inactive region is never active or taken, so its #else stays inactive
    // too.
    void Open(bool condition) {
        const bool enclosing = Active();
        conditionals_.push_back({enclosing, enclosing && condition, enclosing && condition, false});
    }

    bool Condition(const std::string& text, long* value, std::string* error, const SourceLocation& location) {
        std::string message;
        if (!ConditionEvaluator(text, script_->macros, 0).Evaluate(value, &message)) {
            *error = LocatedError(location, "#if: " + message);
            return false;
        }
        return true;
    }

    bool Define(const std::string& text, const SourceLocation& location, std::string* error) {
        if (text.empty() || !IsIdentifierStart(text[0])) {
            *error = LocatedError(location, "#define needs a name");
            return false;
        }
        const std::string name = FirstWord(text);
        // A macro is function-like only when '(' directly follows its name. Its stored body then
        // starts with the parameter list, so F(x) defined as x stores "(x) x". A redefinition
        // replaces the old body silently.
        const bool takesArguments = name.size() < text.size() && text[name.size()] == '(';
        script_->macros[name] = {Trim(text.substr(name.size())), takesArguments};
        return true;
    }

    bool Include(const std::string& text, const SourceLocation& location, const std::string& path, int depth,
                 std::string* error) {
        if (text.size() < 2 || !((text[0] == '"' && text.find('"', 1) != std::string::npos) ||
                                 (text[0] == '<' && text.find('>', 1) != std::string::npos))) {
            *error = LocatedError(location, "#include needs \"file\" or <file>");
            return false;
        }
        const char close = text[0] == '"' ? '"' : '>';
        // Only text up to the first closing character is the name, and anything after it is
        // ignored.
        const std::string name = text.substr(1, text.find(close, 1) - 1);
        std::vector<std::string> folders;
        // Quoted names look first in the including file's folder and then in the include folders;
        // angle-bracket names look only in the include folders.
        if (close == '"') {
            folders.push_back(FolderOf(path));
        }
        folders.insert(folders.end(), includeFolders_.begin(), includeFolders_.end());
        std::string found;
        std::string contents;
        if (!FindFile(name, folders, read_, &found, &contents)) {
            // A header's system includes (<cstdint> and the like) define
            // nothing a script uses and are not on the resource path.
            if (close == '>' && IsHeader(path)) {
                return true;
            }
            *error = LocatedError(location, "cannot find " + name);
            return false;
        }
        // The depth is checked only after the file is found, so a missing file is reported first.
        if (depth + 1 > kMaxIncludeDepth) {
            *error = LocatedError(location, "includes nested too deeply");
            return false;
        }
        // The once check uses the resolved path, so the same file reached by another spelling is
        // read again.
        if (onceFiles_.count(found) != 0) {
            return true;
        }
        return File(found, contents, depth + 1, error);
    }

    const std::vector<std::string>& includeFolders_;
    const FileReader& read_;
    PreprocessedScript* script_;
    std::vector<Conditional> conditionals_;
    std::set<std::string> onceFiles_;
};

}  // namespace

// Produces "file:line: message", for example "a.rc:12: #endif without #if".
std::string LocatedError(const SourceLocation& location, const std::string& message) {
    return location.file + ":" + std::to_string(location.line) + ": " + message;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // "dir/a.rc" gives "dir", "/a.rc" gives "/", and a bare "a.rc" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool FindFile(const std::string& name, const std::vector<std::string>& folders, const FileReader& read,
              std::string* path, std::string* contents) {
    // Absolute names skip the folder search, and path is set even when the read fails.
    if (!name.empty() && name[0] == '/') {
        *path = name;
        return read(name, contents);
    }
    // The first folder whose read succeeds wins, and path is set only on success.
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/" + name;
        if (read(candidate, contents)) {
            *path = candidate;
            return true;
        }
    }
    return false;
}

bool PreprocessScript(const std::string& path, const std::vector<std::string>& includeFolders,
                      const FileReader& read, PreprocessedScript* script, std::string* error) {
    *script = PreprocessedScript{};
    return Preprocessor(includeFolders, read, script).Run(path, error);
}
