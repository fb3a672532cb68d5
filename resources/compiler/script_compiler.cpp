/*
 * Compiles a preprocessed resource script into a list of resources. CompileScript preprocesses and
 * tokenizes the script, then ScriptCompiler walks its statements through a TokenCursor, which
 * evaluates numbers and style expressions and expands the script's macros. Dialogs, bitmaps, icons
 * and file-backed resources are added as each statement is read. String tables are gathered into
 * 16-string bundles and added only after the last statement. Parsing stops at the first error,
 * while a resource given twice is only recorded and reported once everything else has been
 * compiled.
 */
#include "script_compiler.h"

#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "script_tokens.h"

namespace {

// Window, dialog and control styles that the statements imply.
constexpr std::uint32_t kPopup = 0x80000000;
constexpr std::uint32_t kChild = 0x40000000;
constexpr std::uint32_t kVisible = 0x10000000;
constexpr std::uint32_t kCaption = 0x00C00000;
constexpr std::uint32_t kBorder = 0x00800000;
constexpr std::uint32_t kSystemMenu = 0x00080000;
constexpr std::uint32_t kGroup = 0x00020000;
constexpr std::uint32_t kTabStop = 0x00010000;
// Used only when a dialog has no STYLE statement; a given STYLE replaces it entirely.
constexpr std::uint32_t kDefaultDialogStyle = kPopup | kBorder | kSystemMenu;

// Predefined class atoms, written as ordinals in place of a class name.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kStaticClass = 0x0082;

// The language of every resource until a LANGUAGE statement changes it: primary 9, sub 1.
constexpr std::uint16_t kEnglishUnitedStates = 0x0409;
constexpr std::uint8_t kDefaultCharSet = 1;  // DEFAULT_CHARSET, when FONT names none  // when the script names no language
// Bounds nested macro expansion, so a macro that refers to itself fails with an error instead of
// recursing forever.
constexpr int kMaxMacroDepth = 32;

struct ControlKeyword {
    const char* keyword;
    std::uint16_t windowClass;
    std::uint32_t style;
};

// Each keyword's control class and the styles it adds to child and visible. The low bits are the
// class's own style, such as 1 for a default push button or for a centred static.
constexpr ControlKeyword kControlKeywords[] = {
    {"PUSHBUTTON", kButtonClass, 0x0 | kTabStop},     {"DEFPUSHBUTTON", kButtonClass, 0x1 | kTabStop},
    {"CHECKBOX", kButtonClass, 0x2 | kTabStop},       {"AUTOCHECKBOX", kButtonClass, 0x3 | kTabStop},
    {"LTEXT", kStaticClass, 0x0 | kGroup},            {"CTEXT", kStaticClass, 0x1 | kGroup},
    {"RTEXT", kStaticClass, 0x2 | kGroup},
};

struct ClassName {
    const char* name;
    std::uint16_t atom;
};

// Matched in any case by WindowClass; any other class name is kept as a string.
constexpr ClassName kPredefinedClasses[] = {{"BUTTON", 0x80},    {"EDIT", 0x81},      {"STATIC", 0x82},
                                            {"LISTBOX", 0x83},   {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

// Accepted in any order and number before a resource's arguments, and then ignored.
constexpr const char* kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                          "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

// Casts through unsigned char so that bytes above 0x7F are valid arguments to toupper.
std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Keywords match in any case, but `word` itself must already be upper case.
bool Is(const Token& token, const char* word) {
    return token.kind == TokenKind::Name && Upper(token.text) == word;
}

bool IsSymbol(const Token& token, char symbol) {
    return token.kind == TokenKind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

// Bits a style expression sets, and those it clears with NOT.
struct StyleBits {
    std::uint32_t set = 0;
    std::uint32_t cleared = 0;

    // Cleared bits win over both the defaults and the set bits. With defaults child | visible,
    // "NOT WS_VISIBLE | 1" gives 0x40000001.
    std::uint32_t Over(std::uint32_t defaults) const { return (defaults | set) & ~cleared; }
};

// Reads tokens, evaluating numbers and styles against the script's macros.
class TokenCursor {
public:
    // Holds references to the tokens and the macros, which must outlive the cursor. depth counts
    // the macro expansions enclosing this one.
    TokenCursor(const std::vector<Token>& tokens, const std::map<std::string, Macro>& macros, int depth = 0)
        : tokens_(tokens), macros_(macros), depth_(depth) {}

    // The tokens must end with an End token. Next never steps past it, so Peek stays valid once
    // the end is reached.
    const Token& Peek() const { return tokens_[position_]; }
    const Token& Next() {
        const Token& token = tokens_[position_];
        if (token.kind != TokenKind::End) {
            ++position_;
        }
        return token;
    }
    bool AtEnd() const { return Peek().kind == TokenKind::End; }

    bool Fail(const std::string& message) { return FailAt(Peek().location, message); }
    // Only the first error is kept, so a later one raised while unwinding cannot hide it.
    // Returning false lets callers write return Fail(...).
    bool FailAt(const SourceLocation& location, const std::string& message) {
        if (error_.empty()) {
            error_ = LocatedError(location, message);
        }
        return false;
    }
    const std::string& Error() const { return error_; }

    bool TakeSymbol(char symbol) {
        if (IsSymbol(Peek(), symbol)) {
            Next();
            return true;
        }
        return false;
    }

    bool ExpectSymbol(char symbol) {
        return TakeSymbol(symbol) || Fail(std::string("expected '") + symbol + "' before \"" + Peek().text + "\"");
    }

    bool TakeWord(const char* word) {
        if (Is(Peek(), word)) {
            Next();
            return true;
        }
        return false;
    }

    bool String(std::string* value) {
        if (Peek().kind != TokenKind::String) {
            return Fail("expected a string before \"" + Peek().text + "\"");
        }
        *value = Next().text;
        return true;
    }

    bool IsMacro(const Token& token) const {
        return token.kind == TokenKind::Name && macros_.count(token.text) != 0;
    }

    // Precedence from loosest to tightest is '|', then '&', then '+' and '-', then unary '~', '-'
    // and parentheses, all in wrapping 32-bit unsigned arithmetic. For example, "1 + 2 | 4 & 6"
    // gives 3 | 4 = 7.
    bool Number(std::uint32_t* value) { return Or(value); }

    template <typename Integer>
    bool Coordinate(Integer* value) {
        std::uint32_t number = 0;
        if (!Number(&number)) {
            return false;
        }
        // Values are read unsigned, so -5 arrives as 0xFFFFFFFB and turns back into -5 here,
        // before the 16-bit range check.
        const auto signedNumber = static_cast<std::int32_t>(number);
        if (signedNumber < -32768 || signedNumber > 32767) {
            return Fail("coordinate out of range");
        }
        *value = static_cast<Integer>(signedNumber);
        return true;
    }

    // Terms joined by '|'; NOT before a term clears its bits.
    bool Style(StyleBits* bits) {
        *bits = StyleBits{};
        // Terms are read with And, not Or, so each '|' is left for this loop and every term can
        // carry its own NOT. NOT covers only the Unary term after it: "NOT A | B" clears A and
        // sets B, while "NOT (A | B)" clears both.
        do {
            std::uint32_t value = 0;
            const bool clear = TakeWord("NOT");
            if (!(clear ? Unary(&value) : And(&value))) {
                return false;
            }
            (clear ? bits->cleared : bits->set) |= value;
        } while (TakeSymbol('|'));
        return true;
    }

private:
    bool Or(std::uint32_t* value) {
        if (!And(value)) {
            return false;
        }
        while (TakeSymbol('|')) {
            std::uint32_t right = 0;
            if (!And(&right)) {
                return false;
            }
            *value |= right;
        }
        return true;
    }

    bool And(std::uint32_t* value) {
        if (!Sum(value)) {
            return false;
        }
        while (TakeSymbol('&')) {
            std::uint32_t right = 0;
            if (!Sum(&right)) {
                return false;
            }
            *value &= right;
        }
        return true;
    }

    // '+' and '-' bind tighter than '&' and '|' and are applied left to right, so "8 - 2 - 1"
    // gives 5.
    bool Sum(std::uint32_t* value) {
        if (!Unary(value)) {
            return false;
        }
        for (;;) {
            const bool plus = IsSymbol(Peek(), '+');
            if (!plus && !IsSymbol(Peek(), '-')) {
                return true;
            }
            Next();
            std::uint32_t right = 0;
            if (!Unary(&right)) {
                return false;
            }
            *value = plus ? *value + right : *value - right;
        }
    }

    // '-' negates modulo 2^32, so -1 becomes 0xFFFFFFFF. A name goes to Macro, and any other token
    // is an error.
    bool Unary(std::uint32_t* value) {
        if (TakeSymbol('~')) {
            if (!Unary(value)) {
                return false;
            }
            *value = ~*value;
            return true;
        }
        if (TakeSymbol('-')) {
            if (!Unary(value)) {
                return false;
            }
            *value = 0u - *value;
            return true;
        }
        if (TakeSymbol('(')) {
            return Or(value) && ExpectSymbol(')');
        }
        const Token& token = Peek();
        if (token.kind == TokenKind::Number) {
            *value = Next().number;
            return true;
        }
        if (token.kind == TokenKind::Name) {
            return Macro(value);
        }
        return Fail("expected a number before \"" + token.text + "\"");
    }

    // The macro body is tokenized afresh at every use, carrying the use's location, and must
    // evaluate to one number with nothing left over. The name is consumed only on success, so an
    // error points at the name.
    bool Macro(std::uint32_t* value) {
        const Token& token = Peek();
        const auto macro = macros_.find(token.text);
        if (macro == macros_.end()) {
            return Fail("unknown name " + token.text);
        }
        if (macro->second.takesArguments) {
            return Fail(token.text + " takes arguments and cannot stand as a number");
        }
        if (depth_ >= kMaxMacroDepth) {
            return Fail(token.text + " expands without end");
        }
        std::vector<Token> body;
        std::string error;
        if (!TokenizeLines({{macro->second.body, token.location}}, &body, &error)) {
            return Fail("in " + token.text + ": " + error);
        }
        // The inner cursor shares the macros but counts one level deeper; once the depth reaches
        // 32, Macro stops with an error.
        TokenCursor inner(body, macros_, depth_ + 1);
        if (!inner.Number(value) || !inner.AtEnd()) {
            return Fail(token.text + " is not a number" + (inner.Error().empty() ? "" : " (" + inner.Error() + ")"));
        }
        Next();
        return true;
    }

    const std::vector<Token>& tokens_;
    const std::map<std::string, ::Macro>& macros_;
    int depth_;
    std::size_t position_ = 0;
    std::string error_;
};

class ScriptCompiler {
public:
    // in_ refers to the tokens and to script.macros, so both must outlive the compiler.
    // fileFolders is searched in order for the files that statements name.
    ScriptCompiler(const std::vector<Token>& tokens, const PreprocessedScript& script,
                   std::vector<std::string> fileFolders, const FileReader& read, CompiledScript* compiled)
        : in_(tokens, script.macros), fileFolders_(std::move(fileFolders)), read_(read), compiled_(compiled) {}

    bool Run(std::string* error) {
        while (!in_.AtEnd()) {
            if (!Statement()) {
                *error = in_.Error();
                return false;
            }
        }
        // Bundles come out in map order, by language and then by bundle number, after every other
        // resource. The key's first element is the language and its second is the bundle's
        // resource number.
        for (const auto& [key, strings] : stringBundles_) {
            AddResource({false, kStringType, ""}, {false, std::get<1>(key), ""}, std::get<0>(key),
                        StringBundleBytes(strings));
        }
        // Checked only after the bundles are added, so clashes that involve string bundles are
        // reported too.
        if (!duplicate_.empty()) {
            *error = duplicate_;
            return false;
        }
        return true;
    }

private:
    bool Statement() {
        // LANGUAGE and STRINGTABLE take no resource name; every other statement starts with one.
        if (in_.TakeWord("LANGUAGE")) {
            return Language(&language_);
        }
        if (in_.TakeWord("STRINGTABLE")) {
            return StringTable();
        }
        ResourceId name;
        if (!Name(&name)) {
            return false;
        }
        if (in_.TakeWord("DIALOGEX")) {
            return Dialog(name);
        }
        if (Is(in_.Peek(), "DIALOG")) {
            return in_.Fail("only DIALOGEX templates are compiled here");
        }
        if (in_.TakeWord("BITMAP")) {
            return Bitmap(name);
        }
        if (in_.TakeWord("ICON")) {
            return Icon(name);
        }
        if (in_.TakeWord("RCDATA")) {
            return FileResource({false, kDataType, ""}, name);
        }
        if (in_.TakeWord("VERSIONINFO")) {
            return SkipVersionInfo();
        }
        // These are recognised only to give a clear error. Any other word after the name is read
        // as a custom type whose data comes from a file.
        for (const char* unsupported : {"MENU", "MENUEX", "ACCELERATORS", "CURSOR", "FONT",
                                        "MESSAGETABLE", "HTML", "TEXTINCLUDE"}) {
            if (Is(in_.Peek(), unsupported)) {
                return in_.Fail(std::string(unsupported) + " resources are not compiled here");
            }
        }
        ResourceId type;
        if (!Name(&type)) {
            return false;
        }
        return FileResource(type, name);
    }

    // Packed as sub << 10 | primary, so "9, 1" gives 0x0409.
    bool Language(std::uint16_t* language) {
        std::uint32_t primary = 0;
        std::uint32_t sub = 0;
        if (!in_.Number(&primary) || !in_.ExpectSymbol(',') || !in_.Number(&sub)) {
            return false;
        }
        if (primary > 0x3FF || sub > 0x3F) {
            return in_.Fail("language out of range");
        }
        *language = static_cast<std::uint16_t>((sub << 10) | primary);
        return true;
    }

    // A number, a macro, or a name (stored in upper case).
    bool Name(ResourceId* id) {
        const Token& token = in_.Peek();
        // A name that is also a macro is evaluated as a number, so a macro id becomes an ordinal
        // rather than a name.
        if (token.kind == TokenKind::Number || in_.IsMacro(token)) {
            std::uint32_t value = 0;
            if (!in_.Number(&value)) {
                return false;
            }
            if (value > 0xFFFF) {
                return in_.Fail("resource number out of range");
            }
            *id = {false, static_cast<std::uint16_t>(value), ""};
            return true;
        }
        if (token.kind == TokenKind::Name || token.kind == TokenKind::String) {
            *id = {true, 0, Upper(in_.Next().text)};
            if (id->name.empty()) {
                return in_.Fail("empty resource name");
            }
            return true;
        }
        return in_.Fail("expected a resource name or number before \"" + token.text + "\"");
    }

    void SkipMemoryOptions() {
        // Repeats whole passes until one takes nothing, so options may come in any order and may
        // repeat.
        for (bool skipped = true; skipped;) {
            skipped = false;
            for (const char* option : kMemoryOptions) {
                if (in_.TakeWord(option)) {
                    skipped = true;
                }
            }
        }
    }

    // Reads a quoted file name and looks it up in fileFolders_ through FindFile.
    bool ReadNamedFile(Bytes* bytes) {
        std::string name;
        if (!in_.String(&name)) {
            return false;
        }
        std::string path;
        std::string contents;
        // The path found is recorded in filesRead so that the dependency line names it.
        if (!FindFile(name, fileFolders_, read_, &path, &contents)) {
            return in_.Fail("cannot find " + name);
        }
        compiled_->filesRead.push_back(path);
        bytes->assign(contents.begin(), contents.end());
        return true;
    }

    bool FileResource(const ResourceId& type, const ResourceId& name) {
        SkipMemoryOptions();
        Bytes bytes;
        if (!ReadNamedFile(&bytes)) {
            return false;
        }
        AddResource(type, name, language_, std::move(bytes));
        return true;
    }

    // Stored without the bitmap file header, as BitmapResourceBytes cuts it.
    bool Bitmap(const ResourceId& name) {
        SkipMemoryOptions();
        Bytes file;
        Bytes resource;
        std::string reason;
        if (!ReadNamedFile(&file)) {
            return false;
        }
        if (!BitmapResourceBytes(file, &resource, &reason)) {
            return in_.Fail(reason);
        }
        AddResource({false, kBitmapType, ""}, name, language_, std::move(resource));
        return true;
    }

    // Each image becomes an icon resource of its own, numbered on from the
    // script's previous icons; the group names them.
    bool Icon(const ResourceId& name) {
        SkipMemoryOptions();
        Bytes file;
        std::vector<IconImage> images;
        std::string reason;
        if (!ReadNamedFile(&file)) {
            return false;
        }
        if (!ReadIconFile(file, &images, &reason)) {
            return in_.Fail(reason);
        }
        std::vector<std::uint16_t> ids;
        for (const IconImage& image : images) {
            // iconsGiven_ counts across the whole script, starting from 1. For example, an icon
            // file with three images that follows one with two gets ids 3, 4 and 5.
            ids.push_back(++iconsGiven_);
            AddResource({false, kIconType, ""}, {false, ids.back(), ""}, language_, image.data);
        }
        // The group carries the statement's own name and language; the images are reached only
        // through the ids listed in it.
        AddResource({false, kIconGroupType, ""}, name, language_, IconGroupBytes(images, ids));
        return true;
    }

    bool StringTable() {
        std::uint16_t language = language_;
        // Options are read until a pass finds neither LANGUAGE nor CHARACTERISTICS or VERSION. A
        // LANGUAGE given here applies to this table only.
        for (bool option = true; option;) {
            SkipMemoryOptions();
            option = in_.TakeWord("LANGUAGE");
            if (option && !Language(&language)) {
                return false;
            }
            if (!option && (in_.TakeWord("CHARACTERISTICS") || in_.TakeWord("VERSION"))) {
                std::uint32_t ignored = 0;
                option = in_.Number(&ignored);
                if (!option) {
                    return false;
                }
            }
        }
        if (!Begin()) {
            return false;
        }
        while (!End()) {
            std::uint32_t id = 0;
            std::string text;
            if (in_.AtEnd()) {
                return in_.Fail("STRINGTABLE without END");
            }
            const SourceLocation location = in_.Peek().location;
            if (!in_.Number(&id)) {
                return false;
            }
            // The comma between the number and the string is optional.
            in_.TakeSymbol(',');
            if (!in_.String(&text)) {
                return false;
            }
            // The range is checked after the string is read, and location makes the error point at
            // the number.
            if (id > 0xFFFF) {
                return in_.FailAt(location, "string number out of range");
            }
            // String 37 goes to bundle 37 / 16 + 1 = 3, slot 37 % 16 = 5. resize gives a new
            // bundle its 16 slots and leaves an existing bundle unchanged.
            auto& bundle = stringBundles_[{language, static_cast<std::uint16_t>(id / kStringsPerBundle + 1)}];
            bundle.resize(kStringsPerBundle);
            // Duplicates are tracked per language and id, so the same id may appear once in each
            // of two languages.
            if (!stringIds_.insert({language, id}).second) {
                return in_.FailAt(location, "string " + std::to_string(id) + " is given twice");
            }
            bundle[id % kStringsPerBundle] = text;
        }
        return true;
    }

    // The version block is for the system's file properties, which Linux has
    // no place for: its fixed part and its nested blocks are read over
    // unevaluated, so it may use names only the system's headers define.
    bool SkipVersionInfo() {
        // The fixed part before the first BEGIN or opening brace is skipped token by token,
        // without evaluating it.
        while (!Is(in_.Peek(), "BEGIN") && !IsSymbol(in_.Peek(), '{')) {
            if (in_.AtEnd()) {
                return in_.Fail("VERSIONINFO without BEGIN");
            }
            in_.Next();
        }
        // Counts nesting from the first BEGIN, ending when the matching END or closing brace
        // brings depth back to zero. A word and a brace may close each other.
        int depth = 0;
        do {
            if (in_.AtEnd()) {
                return in_.Fail("VERSIONINFO without END");
            }
            const Token& token = in_.Next();
            if (Is(token, "BEGIN") || IsSymbol(token, '{')) {
                ++depth;
            } else if (Is(token, "END") || IsSymbol(token, '}')) {
                --depth;
            }
        } while (depth > 0);
        return true;
    }

    bool Begin() {
        return in_.TakeWord("BEGIN") || in_.TakeSymbol('{') ||
               in_.Fail("expected BEGIN before \"" + in_.Peek().text + "\"");
    }

    // Taking nothing is not an error here; callers test AtEnd themselves to tell a missing END
    // apart from more content.
    bool End() { return in_.TakeWord("END") || in_.TakeSymbol('}'); }

    bool Dialog(const ResourceId& name) {
        SkipMemoryOptions();
        DialogSpec dialog;
        // A LANGUAGE statement inside the dialog overrides the script's language for this dialog
        // only.
        std::uint16_t language = language_;
        if (!in_.Coordinate(&dialog.x) || !in_.ExpectSymbol(',') || !in_.Coordinate(&dialog.y) ||
            !in_.ExpectSymbol(',') || !in_.Coordinate(&dialog.cx) || !in_.ExpectSymbol(',') ||
            !in_.Coordinate(&dialog.cy)) {
            return false;
        }
        // An optional help id may follow the rectangle.
        if (in_.TakeSymbol(',') && !in_.Number(&dialog.helpId)) {
            return false;
        }
        bool styleGiven = false;
        StyleBits style;
        bool caption = false;
        // Statements up to BEGIN may come in any order; a repeated STYLE replaces the earlier one.
        while (!Is(in_.Peek(), "BEGIN") && !IsSymbol(in_.Peek(), '{')) {
            if (in_.AtEnd()) {
                return in_.Fail("DIALOGEX without BEGIN");
            }
            bool ok = true;
            if (in_.TakeWord("STYLE")) {
                ok = in_.Style(&style);
                styleGiven = true;
            } else if (in_.TakeWord("EXSTYLE")) {
                ok = in_.Number(&dialog.exStyle);
            } else if (in_.TakeWord("CAPTION")) {
                ok = in_.String(&dialog.caption);
                caption = true;
            } else if (in_.TakeWord("FONT")) {
                ok = Font(&dialog);
            } else if (in_.TakeWord("CLASS")) {
                ok = Text(&dialog.windowClass);
            } else if (in_.TakeWord("MENU")) {
                ResourceId menu;
                ok = Name(&menu);
                // ResourceId's isName means the opposite of isOrdinal, so the flag is inverted
                // here.
                dialog.menu = {!menu.isName, menu.number, menu.name};
            } else if (in_.TakeWord("LANGUAGE")) {
                ok = Language(&language);
            } else if (in_.TakeWord("CHARACTERISTICS") || in_.TakeWord("VERSION")) {
                std::uint32_t ignored = 0;
                ok = in_.Number(&ignored);
            } else {
                return in_.Fail("unknown dialog statement \"" + in_.Peek().text + "\"");
            }
            if (!ok) {
                return false;
            }
        }
        // A given style replaces the default one; a caption and a font
        // bring the styles they need.
        dialog.style = styleGiven ? style.Over(0) : kDefaultDialogStyle;
        if (caption) {
            dialog.style |= kCaption;
        }
        // DS_SETFONT is what makes DialogTemplateBytes write the font block, so it must be set
        // whenever FONT was read.
        if (dialog.hasFont) {
            dialog.style |= kSetFontStyle;
        }
        if (!Begin()) {
            return false;
        }
        while (!End()) {
            if (in_.AtEnd()) {
                return in_.Fail("DIALOGEX without END");
            }
            DialogItemSpec item;
            if (!Control(&item)) {
                return false;
            }
            dialog.items.push_back(item);
        }
        // The control count is written as a 16-bit field.
        if (dialog.items.size() > 0xFFFF) {
            return in_.Fail("too many controls");
        }
        AddResource({false, kDialogType, ""}, name, language, DialogTemplateBytes(dialog));
        return true;
    }

    // The form is FONT points, face [, weight [, italic [, charset]]], and each later field needs
    // the ones before it. The character set gets its default first so that an explicit value can
    // replace it. Points keep only their low 16 bits.
    bool Font(DialogSpec* dialog) {
        std::uint32_t points = 0;
        if (!in_.Number(&points) || !in_.ExpectSymbol(',') || !in_.String(&dialog->faceName)) {
            return false;
        }
        dialog->hasFont = true;
        dialog->pointSize = static_cast<std::uint16_t>(points);
        dialog->charSet = kDefaultCharSet;
        std::uint32_t value = 0;
        if (in_.TakeSymbol(',')) {
            if (!in_.Number(&value)) {
                return false;
            }
            dialog->weight = static_cast<std::uint16_t>(value);
            if (in_.TakeSymbol(',')) {
                if (!in_.Number(&value)) {
                    return false;
                }
                dialog->italic = value != 0 ? 1 : 0;
                if (in_.TakeSymbol(',')) {
                    if (!in_.Number(&value)) {
                        return false;
                    }
                    dialog->charSet = static_cast<std::uint8_t>(value);
                }
            }
        }
        return true;
    }

    // A control's text: a string, or a number naming a resource (the
    // bitmap of a bitmap static, say).
    bool Text(NameOrOrdinal* text) {
        // A string leaves the ordinal flag as it was, while a number keeps only its low 16 bits.
        if (in_.Peek().kind == TokenKind::String) {
            text->text = in_.Next().text;
            return true;
        }
        std::uint32_t number = 0;
        if (!in_.Number(&number)) {
            return false;
        }
        *text = {true, static_cast<std::uint16_t>(number), ""};
        return true;
    }

    bool WindowClass(NameOrOrdinal* windowClass) {
        const Token& token = in_.Peek();
        if (token.kind != TokenKind::String && token.kind != TokenKind::Name) {
            return in_.Fail("expected a window class before \"" + token.text + "\"");
        }
        const std::string name = in_.Next().text;
        for (const ClassName& predefined : kPredefinedClasses) {
            // The comparison ignores case, but a class that is not predefined is kept exactly as
            // written.
            if (Upper(name) == predefined.name) {
                *windowClass = {true, predefined.atom, ""};
                return true;
            }
        }
        *windowClass = {false, 0, name};
        return true;
    }

    bool Rectangle(DialogItemSpec* item) {
        return in_.Coordinate(&item->x) && in_.ExpectSymbol(',') && in_.Coordinate(&item->y) &&
               in_.ExpectSymbol(',') && in_.Coordinate(&item->cx) && in_.ExpectSymbol(',') &&
               in_.Coordinate(&item->cy);
    }

    // ", exstyle [, help id]" after the rectangle, both optional.
    bool ExtendedTail(DialogItemSpec* item) {
        if (in_.TakeSymbol(',')) {
            if (!in_.Number(&item->exStyle)) {
                return false;
            }
            if (in_.TakeSymbol(',') && !in_.Number(&item->helpId)) {
                return false;
            }
        }
        return true;
    }

    bool Control(DialogItemSpec* item) {
        // The form is CONTROL text, id, class, style, rectangle [, exstyle [, help id]]. The style
        // is laid over child and visible, so NOT can clear either of them.
        if (in_.TakeWord("CONTROL")) {
            StyleBits style;
            if (!Text(&item->text) || !in_.ExpectSymbol(',') || !in_.Number(&item->id) || !in_.ExpectSymbol(',') ||
                !WindowClass(&item->windowClass) || !in_.ExpectSymbol(',') || !in_.Style(&style) ||
                !in_.ExpectSymbol(',') || !Rectangle(item) || !ExtendedTail(item)) {
                return false;
            }
            item->style = style.Over(kChild | kVisible);
            return true;
        }
        // Keyword forms are text, id and rectangle, then optionally style and the extended tail.
        // DEFPUSHBUTTON defaults to 0x50010001; adding "NOT WS_TABSTOP" clears the tab stop and
        // gives 0x50000001.
        for (const ControlKeyword& keyword : kControlKeywords) {
            if (!in_.TakeWord(keyword.keyword)) {
                continue;
            }
            StyleBits style;
            if (!Text(&item->text) || !in_.ExpectSymbol(',') || !in_.Number(&item->id) || !in_.ExpectSymbol(',') ||
                !Rectangle(item)) {
                return false;
            }
            if (in_.TakeSymbol(',')) {
                if (!in_.Style(&style) || !ExtendedTail(item)) {
                    return false;
                }
            }
            item->windowClass = {true, keyword.windowClass, ""};
            item->style = style.Over(kChild | kVisible | keyword.style);
            return true;
        }
        return in_.Fail("unknown control statement \"" + in_.Peek().text + "\"");
    }

    void AddResource(const ResourceId& type, const ResourceId& name, std::uint16_t language, Bytes data) {
        const auto key = std::make_tuple(type.isName, type.number, type.name, name.isName, name.number, name.name,
                                         language);
        // Only the first duplicate is described. The resource is still added, and Run reports the
        // error once all statements are done.
        if (!given_.insert(key).second && duplicate_.empty()) {
            duplicate_ = "resource " + (name.isName ? name.name : std::to_string(name.number)) + " of type " +
                         (type.isName ? type.name : std::to_string(type.number)) + " is given twice";
        }
        compiled_->resources.push_back({type, name, language, std::move(data)});
    }

    TokenCursor in_;
    std::vector<std::string> fileFolders_;
    const FileReader& read_;
    CompiledScript* compiled_;
    std::uint16_t language_ = kEnglishUnitedStates;
    // The last number given to an icon image; Icon increments it before each use.
    std::uint16_t iconsGiven_ = 0;
    // Keyed by (language, bundle number). Each vector holds 16 strings, empty where no string was
    // given.
    std::map<std::tuple<std::uint16_t, std::uint16_t>, std::vector<std::string>> stringBundles_;
    std::set<std::pair<std::uint16_t, std::uint32_t>> stringIds_;
    // Every (type, name, language) added so far, used for the duplicate check.
    std::set<std::tuple<bool, std::uint16_t, std::string, bool, std::uint16_t, std::string, std::uint16_t>> given_;
    std::string duplicate_;
};

}  // namespace

bool CompileScript(const std::string& path, const std::vector<std::string>& includeFolders, const FileReader& read,
                   CompiledScript* compiled, std::string* error) {
    *compiled = CompiledScript{};
    PreprocessedScript script;
    if (!PreprocessScript(path, includeFolders, read, &script, error)) {
        return false;
    }
    // Files read while preprocessing come first; ReadNamedFile appends the ones that resource
    // statements read.
    compiled->filesRead = script.filesRead;
    std::vector<Token> tokens;
    if (!TokenizeLines(script.lines, &tokens, error)) {
        return false;
    }
    // Named files are looked for beside the script first, then in the include folders in the order
    // given.
    std::vector<std::string> fileFolders = {FolderOf(path)};
    fileFolders.insert(fileFolders.end(), includeFolders.begin(), includeFolders.end());
    // The temporary compiler refers to tokens and script, which live until this call returns.
    return ScriptCompiler(tokens, script, fileFolders, read, compiled).Run(error);
}
