// The registrar: parses a whole registry script into a tree, then installs
// or removes it (grammar and rules in com/registrar.h).
#include <QString>
#include <optional>
#include <vector>

#include "Internal.h"
#include "RegistryStore.h"
#include "com/registrar.h"
#include "com/registry.h"

namespace com {

namespace {

// A quoted token never counts as punctuation or as a keyword, so '{' or 'val' written in quotes
// are plain names.
struct Token {
    QString text;
    bool quoted = false;
    int line = 0;
    bool is(const char16_t* punct) const { return !quoted && text == QString::fromUtf16(punct); }
    bool keyword(const char16_t* word) const { return !quoted && text.compare(QString::fromUtf16(word), Qt::CaseInsensitive) == 0; }
};

// Only the member that matches the type is used: number for REG_DWORD, text for REG_SZ.
struct ScriptValue {
    DWORD type = REG_SZ;
    QString text;
    DWORD number = 0;
};

// Flags only matter for keys; a Val item always carries a value, and it has no child items.
struct Item {
    enum Kind { Key, Val } kind = Key;
    enum Flag { Plain, NoRemove, ForceRemove, Delete } flag = Plain;
    QString name;
    std::optional<ScriptValue> value;  // a key's default value, or the val's value
    std::vector<Item> items;
};

struct Root {
    HKEY key;
    std::vector<Item> items;
};

struct SyntaxError {
    int line;
    QString reason;
};

// The whole text is tokenized in the constructor, so an unterminated quote throws before script()
// runs. After that, every method consumes tokens by moving pos_ forward.
class Parser {
public:
    Parser(const QString& text, const Replacements& replacements) : replacements_(replacements) { tokenize(text); }

    // Each root is a root-key keyword followed by a braced item list. An empty or all-whitespace
    // script yields no roots, so nothing is changed.
    std::vector<Root> script() {
        std::vector<Root> roots;
        while (pos_ < tokens_.size()) {
            const Token& t = next();
            Root root;
            if (t.keyword(u"HKCR") || t.keyword(u"HKEY_CLASSES_ROOT")) root.key = HKEY_CLASSES_ROOT;
            else if (t.keyword(u"HKCU") || t.keyword(u"HKEY_CURRENT_USER")) root.key = HKEY_CURRENT_USER;
            else throw SyntaxError{t.line, QStringLiteral("unknown root key '%1'").arg(t.text)};
            expect(u"{");
            root.items = items(1);
            roots.push_back(std::move(root));
        }
        return roots;
    }

private:
    // Only whitespace, '=' and quotes split tokens. Braces therefore need whitespace around them:
    // "Key{" is read as a single name token.
    void tokenize(const QString& s) {
        int line = 1;
        for (qsizetype i = 0; i < s.size();) {
            QChar c = s[i];
            // The newline is counted before whitespace is skipped, so each token records the line
            // it starts on.
            if (c == u'\n') ++line;
            if (c.isSpace()) { ++i; continue; }
            Token t;
            t.line = line;
            if (c == u'\'') {
                t.quoted = true;
                for (++i;; ++i) {
                    if (i >= s.size()) throw SyntaxError{t.line, QStringLiteral("unterminated quoted text")};
                    if (s[i] == u'\'') {
                        // A doubled quote inside quoted text stands for one quote: 'it''s' reads
                        // as it's.
                        if (i + 1 < s.size() && s[i + 1] == u'\'') { t.text += u'\''; ++i; continue; }
                        ++i;
                        break;
                    }
                    if (s[i] == u'\n') ++line;
                    t.text += s[i];
                }
            } else if (c == u'=') {
                t.text = QStringLiteral("=");
                ++i;
            } else {
                while (i < s.size() && !s[i].isSpace() && s[i] != u'=' && s[i] != u'\'') t.text += s[i++];
            }
            tokens_.push_back(t);
        }
    }

    const Token& next() {
        if (pos_ >= tokens_.size())
            throw SyntaxError{tokens_.empty() ? 1 : tokens_.back().line, QStringLiteral("unexpected end of script")};
        return tokens_[pos_++];
    }
    const Token* peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
    void expect(const char16_t* punct) {
        const Token& t = next();
        if (!t.is(punct)) throw SyntaxError{t.line, QStringLiteral("'%1' expected, found '%2'").arg(QString::fromUtf16(punct), t.text)};
    }

    // A name or text token with its %NAME% replacements made.
    QString word() {
        const Token& t = next();
        if (t.is(u"{") || t.is(u"}") || t.is(u"=")) throw SyntaxError{t.line, QStringLiteral("name expected, found '%1'").arg(t.text)};
        return expand(t);
    }

    // "%MODULE%" becomes the module path, "%%" becomes a single '%', and a name with no
    // replacement is a syntax error. Replacement values are inserted as they are and never
    // expanded again.
    QString expand(const Token& t) const {
        QString out;
        for (qsizetype i = 0; i < t.text.size(); ++i) {
            if (t.text[i] != u'%') { out += t.text[i]; continue; }
            qsizetype end = t.text.indexOf(u'%', i + 1);
            if (end < 0) throw SyntaxError{t.line, QStringLiteral("unterminated %NAME%")};
            const QString name = t.text.mid(i + 1, end - i - 1);
            if (name.isEmpty()) {
                out += u'%';
            } else {
                bool found = false;
                for (const auto& [key, value] : replacements_) {
                    if (key.compare(name, Qt::CaseInsensitive) == 0) { out += value; found = true; break; }
                }
                if (!found) throw SyntaxError{t.line, QStringLiteral("no replacement for %%1%").arg(name)};
            }
            i = end;
        }
        return out;
    }

    ScriptValue value() {
        const Token& type = next();
        ScriptValue v;
        if (type.keyword(u"s")) {
            v.type = REG_SZ;
            v.text = word();
        } else if (type.keyword(u"d")) {
            // The line is taken before word() consumes the number, so an error points at the
            // number rather than at the 'd'.
            const int line = peek() ? peek()->line : type.line;
            const QString text = word();
            bool ok = false;
            // A "0x" prefix in either case selects hex, and anything else is read as decimal.
            // "0x1F" gives 31, while "4294967296" is rejected as too big for a DWORD.
            qulonglong n = text.startsWith(u"0x", Qt::CaseInsensitive) ? text.mid(2).toULongLong(&ok, 16)
                                                                      : text.toULongLong(&ok, 10);
            if (!ok || n > 0xFFFFFFFFull) throw SyntaxError{line, QStringLiteral("bad number '%1'").arg(text)};
            v.type = REG_DWORD;
            v.number = static_cast<DWORD>(n);
        } else {
            throw SyntaxError{type.line, QStringLiteral("unsupported value type '%1'").arg(type.text)};
        }
        return v;
    }

    // Items up to and including the closing brace, of keys at that depth below the root.
    std::vector<Item> items(int depth) {
        std::vector<Item> list;
        for (;;) {
            const Token& t = next();
            if (t.is(u"}")) return list;
            Item item;
            if (t.keyword(u"val")) {
                item.kind = Item::Val;
                item.name = word();
                expect(u"=");
                item.value = value();
                list.push_back(std::move(item));
                continue;
            }
            const Token* nameToken = &t;
            if (t.keyword(u"NoRemove")) item.flag = Item::NoRemove;
            else if (t.keyword(u"ForceRemove")) item.flag = Item::ForceRemove;
            else if (t.keyword(u"Delete")) item.flag = Item::Delete;
            // A flag keyword is followed by the key's own name, so a key that is really called
            // NoRemove must be written quoted.
            if (item.flag != Item::Plain) nameToken = &next();
            if (nameToken->is(u"{") || nameToken->is(u"}") || nameToken->is(u"="))
                throw SyntaxError{nameToken->line, QStringLiteral("key name expected, found '%1'").arg(nameToken->text)};
            if (depth > kMaxKeyDepth)
                throw SyntaxError{nameToken->line, QStringLiteral("keys nested deeper than %1 levels").arg(kMaxKeyDepth)};
            item.name = expand(*nameToken);
            // A key name is a single level, so an empty name or one containing a backslash is
            // rejected after expansion.
            if (item.name.isEmpty() || item.name.contains(u'\\'))
                throw SyntaxError{nameToken->line, QStringLiteral("bad key name '%1'").arg(item.name)};
            // After the name come an optional "= value" (the key's default value) and then an
            // optional braced list of children, in that order.
            if (peek() && peek()->is(u"=")) {
                ++pos_;
                item.value = value();
            }
            if (peek() && peek()->is(u"{")) {
                ++pos_;
                item.items = items(depth + 1);
            }
            list.push_back(std::move(item));
        }
    }

    const Replacements& replacements_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

HRESULT fromWin32(LONG err) { return err == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(err)); }

// The REG_SZ size includes the terminator: "abc" is stored as 8 bytes.
LONG setValue(HKEY key, const QString& name, const ScriptValue& v) {
    const char16_t* n = reinterpret_cast<const char16_t*>(name.utf16());
    if (v.type == REG_DWORD)
        return RegSetValueExW(key, n, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.number), sizeof(DWORD));
    return RegSetValueExW(key, n, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.utf16()),
                          DWORD((v.text.size() + 1) * sizeof(char16_t)));
}

const char16_t* w(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// A subtree that is already gone counts as deleted, so installing or removing twice does not fail.
LONG deleteTree(HKEY parent, const QString& name) {
    LONG err = RegDeleteTreeW(parent, w(name));
    return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
}

// On install, NoRemove acts like Plain, ForceRemove wipes the key and then recreates it, and
// Delete only wipes it. The first error stops the walk, and the key is closed before returning.
LONG install(HKEY parent, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (item.kind == Item::Val) {
            if (LONG err = setValue(parent, item.name, *item.value)) return err;
            continue;
        }
        if (item.flag == Item::Delete) {
            if (LONG err = deleteTree(parent, item.name)) return err;
            continue;
        }
        if (item.flag == Item::ForceRemove)
            if (LONG err = deleteTree(parent, item.name)) return err;
        HKEY key = nullptr;
        LONG err = RegCreateKeyExW(parent, w(item.name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (err) return err;
        if (item.value) err = setValue(key, QString(), *item.value);
        if (!err) err = install(key, item.items);
        RegCloseKey(key);
        if (err) return err;
    }
    return ERROR_SUCCESS;
}

// On removal, Delete keys are left alone, ForceRemove keys are wiped whole, and NoRemove keys only
// lose the children the script names. A Plain key is wiped only when no subkeys remain after its
// own children were removed; its values are not counted.
LONG remove(HKEY parent, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (item.kind == Item::Val) {
            LONG err = RegDeleteValueW(parent, w(item.name));
            if (err && err != ERROR_FILE_NOT_FOUND) return err;
            continue;
        }
        if (item.flag == Item::Delete) continue;
        if (item.flag == Item::ForceRemove) {
            if (LONG err = deleteTree(parent, item.name)) return err;
            continue;
        }
        HKEY key = nullptr;
        LONG err = RegOpenKeyExW(parent, w(item.name), 0, KEY_ALL_ACCESS, &key);
        if (err == ERROR_FILE_NOT_FOUND) continue;
        if (err) return err;
        err = remove(key, item.items);
        bool othersBelow = false;
        if (!err && item.flag == Item::Plain) {
            // Only whether a first subkey exists matters. Any answer other than
            // ERROR_NO_MORE_ITEMS, including a name too long for this two-character buffer, counts
            // as a subkey being present.
            char16_t name[2];
            DWORD size = 2;
            LONG enumErr = RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
            othersBelow = enumErr != ERROR_NO_MORE_ITEMS;
        }
        RegCloseKey(key);
        if (err) return err;
        if (item.flag == Item::Plain && !othersBelow)
            if (LONG e = deleteTree(parent, item.name)) return e;
    }
    return ERROR_SUCCESS;
}

}  // namespace

// The whole script is parsed before the registry is touched, so a syntax error changes nothing. It
// is reported on stderr and answered with DISP_E_EXCEPTION.
HRESULT RunRegistryScript(const char16_t* script, bool install, const Replacements& replacements) {
    if (!script) return E_INVALIDARG;
    try {
        std::vector<Root> roots;
        try {
            roots = Parser(QString::fromUtf16(script), replacements).script();
        } catch (const SyntaxError& e) {
            internal::Complain(QStringLiteral("registry script, line %1: %2").arg(e.line).arg(e.reason));
            return DISP_E_EXCEPTION;
        }
        // Readers elsewhere see the script's keys all at once (a ForceRemove
        // key is never missing in between); the changes made before a
        // failure stay.
        internal::HiveTransaction transaction;
        if (LONG err = transaction.BeginError()) return fromWin32(err);
        for (const Root& root : roots) {
            // Roots are handled in script order, and an error returns before Commit is reached.
            LONG err = install ? com::install(root.key, root.items) : remove(root.key, root.items);
            if (err) return fromWin32(err);
        }
        return fromWin32(transaction.Commit());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace com
