/*
 * Reads clrmamepro text DATs into a DatReadResult. parse_dat_clrmamepro checks the size and the
 * bytes, then runs a Reader, which pulls tokens from its Lexer and walks the nested blocks through
 * one shared routine, items. An empty Text means success; inside the Reader a failure is a false
 * return with the reason left in why_, and read turns that into the final message. A game's ROMs
 * are gathered first and passed to add_rom once its block has closed. looks_like_clrmamepro stands
 * apart and judges by the first word and the bracket after it.
 */
#include "catalog/dat_clrmamepro.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "catalog/dat_fields.h"
#include "romtools/utf8_text.h"

namespace quelpa {

namespace {

using namespace dat_fields;

std::string lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A default Token is an End token, which Lexer::next relies on: at the end of the text it returns
// true with the token just reset.
struct Token {
    enum Kind { Open, Close, Word, End } kind = End;
    std::string text; // of a word
    int line = 0;
};

// The tokens of the text, one at a time.
class Lexer {
  public:
    // Only pointers are kept, so the text must outlive the Lexer.
    Lexer(const char* data, std::size_t size) : p_(data), end_(data + size) {}

    // False, with `why`, on a quoted text left open.
    bool next(Token& t, Text& why) {
        skip_space_and_comments();
        t = Token{};
        // Taken after the skipping, so it is the line the token itself starts on.
        t.line = line_;
        if (p_ == end_)
            return true;
        const char c = *p_;
        // From here to the next line end a "#" or "//" belongs to a word: in "name #1" the value
        // is "#1", not a comment.
        line_start_ = false;
        if (c == '(' || c == ')') {
            t.kind = c == '(' ? Token::Open : Token::Close;
            ++p_;
            return true;
        }
        t.kind = Token::Word;
        if (c == '"') {
            const char* from = ++p_;
            // Stopping at the line end reports a missing quote on its own line instead of
            // swallowing the lines below. There are no escapes, so a backslash is an ordinary
            // byte, and "" gives a word with empty text.
            while (p_ != end_ && *p_ != '"' && *p_ != '\n')
                ++p_;
            if (p_ == end_ || *p_ != '"') {
                why = Text("Dats",
                           QT_TRANSLATE_NOOP("Dats", "a quoted text is not closed at line %1"),
                           {std::to_string(line_)});
                return false;
            }
            t.text.assign(from, p_);
            ++p_;
            return true;
        }
        const char* from = p_;
        // Brackets end a word even without a space, so "rom(" gives the word "rom" and then an
        // Open token.
        while (p_ != end_ && !is_space(*p_) && *p_ != '(' && *p_ != ')')
            ++p_;
        t.text.assign(from, p_);
        return true;
    }

  private:
    void skip_space_and_comments() {
        while (p_ != end_) {
            if (*p_ == '\n') {
                // Lines are counted only here. That is enough because quoted texts never cross a
                // line end and a comment stops just before its own.
                ++line_;
                line_start_ = true;
                ++p_;
            } else if (is_space(*p_)) {
                ++p_;
            } else if (line_start_ &&
                       (*p_ == '#' || (*p_ == '/' && p_ + 1 != end_ && p_[1] == '/'))) {
                while (p_ != end_ && *p_ != '\n')
                    ++p_;
            } else {
                return;
            }
        }
    }

    const char* p_;
    const char* end_;
    int line_ = 1;
    bool line_start_ = true;
};

// The fields of a "rom" block as the text gives them.
struct TextRom {
    // An absent field stays apart from an empty one: field gives null for the first and "" for the
    // second.
    std::optional<std::string> name, size, crc, md5, sha1, status, flags;
};

// The pointer reaches into `value`, which must stay alive and unchanged while it is used.
const char* field(const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
}

class Reader {
  public:
    Reader(const char* data, std::size_t size, DatReadResult& result)
        : lexer_(data, size), result_(result) {}

    // Empty when the whole text was read, otherwise why not.
    Text read() {
        Token t;
        for (;;) {
            if (!lexer_.next(t, why_))
                return damaged();
            // The end of the text is accepted only here, between blocks; inside a block
            // next_in_block treats it as damage.
            if (t.kind == Token::End)
                return Text(std::string());
            if (t.kind != Token::Word)
                return damaged(
                    Text("Dats",
                         t.kind == Token::Open
                             ? QT_TRANSLATE_NOOP("Dats", "a \"(\" outside any block at line %1")
                             : QT_TRANSLATE_NOOP("Dats", "a \")\" outside any block at line %1"),
                         {std::to_string(t.line)}));
            // Copied because the next token overwrites `t`, while the key's text and line are
            // still needed.
            const Token key = t;
            if (!lexer_.next(t, why_))
                return damaged();
            if (t.kind != Token::Open) {
                // Before any block has opened, a stray word means the text is no DAT at all; after
                // one, the same thing is damage in a DAT.
                if (!blocks_)
                    return Text("Dats", QT_TRANSLATE_NOOP("Dats", "is not a DAT; only Logiqx XML "
                                                                  "and clrmamepro DATs are read"));
                return damaged(
                    Text("Dats",
                         QT_TRANSLATE_NOOP("Dats", "a word where a block should start at line %1"),
                         {std::to_string(key.line)}));
            }
            ++blocks_;
            const std::string kind = lower(key.text);
            bool read = false;
            if (kind == "clrmamepro" || kind == "emulator")
                read = header(key.line);
            else if (kind == "game" || kind == "machine" || kind == "resource")
                read = game(key.line);
            else
                read = skip(1, key.line);
            // A passed limit is reported as it stands, while other failures are wrapped as damage.
            if (!read)
                return over_limit_ ? why_ : damaged();
        }
    }

  private:
    static Text damaged(Text why) {
        return Text("Dats", QT_TRANSLATE_NOOP("Dats", "is damaged (clrmamepro: %1)"),
                    {std::move(why)});
    }
    Text damaged() const { return damaged(why_); }

    // Returns false so that a caller can store the reason and leave in one statement.
    bool fail(Text why) {
        why_ = why;
        return false;
    }

    // Reads the items of a block at `depth` whose "(" (on `line`) was just
    // read, up to its ")": on_value(key, value) for each "key value",
    // on_block(key, line) for each "key (", which reads that block to its
    // end. A key right before the ")" has no value and is left out.
    template <class OnValue, class OnBlock>
    bool items(int depth, int line, OnValue on_value, OnBlock on_block) {
        // Blocks are read by recursion, so this check also bounds how deep the calls can go on a
        // text of endless brackets.
        if (depth > kMaxClrmameproDepth)
            return fail(Text("Dats",
                             QT_TRANSLATE_NOOP("Dats", "blocks nested deeper than %1 at line %2"),
                             {std::to_string(kMaxClrmameproDepth), std::to_string(line)}));
        Token t;
        for (;;) {
            if (!next_in_block(t, line))
                return false;
            if (t.kind == Token::Close)
                return true;
            if (t.kind == Token::Open) {
                // A "(" with no key before it is read as an unnamed block one level deeper and
                // dropped.
                if (!skip(depth + 1, t.line))
                    return false;
                continue;
            }
            // Key and line are saved before `t` is reused for the value. Keys are lowered here, so
            // the callbacks compare with lower-case names only; values keep their case.
            const std::string key = lower(t.text);
            const int key_line = t.line;
            if (!next_in_block(t, line))
                return false;
            if (t.kind == Token::Close)
                return true;
            if (t.kind == Token::Open) {
                if (!on_block(key, key_line))
                    return false;
                continue;
            }
            // Called for each pair in the order of the text, so where a callback simply assigns,
            // the last of several equal keys wins.
            on_value(key, t.text);
        }
    }

    // The next token inside the block opened at `line`: false when the text
    // is damaged or ends before the block is closed.
    bool next_in_block(Token& t, int line) {
        if (!lexer_.next(t, why_))
            return false;
        if (t.kind == Token::End)
            return fail(Text("Dats",
                             QT_TRANSLATE_NOOP("Dats", "the block opened at line %1 is not closed"),
                             {std::to_string(line)}));
        return true;
    }

    // A block read for nothing.
    bool skip(int depth, int line) {
        // Values are ignored and inner blocks come back here one level deeper, so brackets stay
        // matched: in "a ( b ( c d ) )" the first ")" closes b and the second closes a.
        return items(
            depth, line, [](const std::string&, const std::string&) {},
            [this, depth](const std::string&, int at) { return skip(depth + 1, at); });
    }

    // Reads a top-level block, so it is at depth 1 and its inner blocks are skipped at 2. A second
    // header block overwrites the fields it repeats.
    bool header(int line) {
        DatFile& dat = result_.dat;
        return items(
            1, line,
            [&dat](const std::string& key, const std::string& value) {
                if (key == "name")
                    dat.name = clean_text(value);
                else if (key == "version")
                    dat.version = clean_text(value);
                else if (key == "description")
                    dat.description = clean_text(value);
            },
            [this](const std::string&, int at) { return skip(2, at); });
    }

    bool game(int line) {
        // Counted before the block is read, whether or not it holds ROMs: number kMaxEntries still
        // passes and the next one ends the reading.
        if (++games_ > kMaxEntries) {
            over_limit_ = true;
            return fail(Text("Dats", QT_TRANSLATE_NOOP("Dats", "holds more than %1 games"),
                             {std::to_string(kMaxEntries)}));
        }
        std::string name;
        std::vector<TextRom> roms;
        const bool read = items(
            1, line,
            [&name](const std::string& key, const std::string& value) {
                if (key == "name")
                    name = value;
            },
            [this, &roms](const std::string& key, int at) {
                if (key != "rom")
                    return skip(2, at);
                // The entry is added first and filled in place. The reference stays good because
                // nothing else is added to `roms` until rom returns.
                roms.emplace_back();
                return rom(roms.back(), at);
            });
        if (!read)
            return false;
        // The game's name may follow its ROMs: they are kept once it is known.
        const std::string game = clean_text(name);
        for (const TextRom& r : roms) {
            RomFields f;
            // These pointers reach into `roms`, which must not change while `f` is in use.
            f.name = field(r.name);
            f.size = field(r.size);
            f.crc = field(r.crc);
            f.md5 = field(r.md5);
            f.sha1 = field(r.sha1);
            f.status = field(r.status);
            // `flags` stands in only when there is no `status` at all, and only with one of these
            // three words. Both were lowered in rom, so "BadDump" matches too.
            if (!r.status && r.flags &&
                (*r.flags == "baddump" || *r.flags == "nodump" || *r.flags == "verified"))
                f.status = r.flags->c_str();
            // A false return is taken as a limit passed, so the reason add_rom leaves in why_ is
            // shown without the damage wording.
            if (!add_rom(result_, game, f, why_)) {
                over_limit_ = true;
                return false;
            }
        }
        return true;
    }

    bool rom(TextRom& r, int line) {
        // A ROM block sits inside a game, so it is at depth 2 and blocks within it are skipped at
        // 3.
        return items(
            2, line,
            [&r](const std::string& key, const std::string& value) {
                if (key == "name")
                    r.name = value;
                else if (key == "size")
                    r.size = value;
                else if (key == "crc" || key == "crc32")
                    r.crc = value;
                else if (key == "md5")
                    r.md5 = value;
                else if (key == "sha1")
                    r.sha1 = value;
                else if (key == "status")
                    r.status = lower(value);
                else if (key == "flags")
                    r.flags = lower(value);
            },
            [this](const std::string&, int at) { return skip(3, at); });
    }

    Lexer lexer_;
    // Filled while reading, so after a failure it can already hold the header and earlier games.
    DatReadResult& result_;
    Text why_{std::string()};
    bool over_limit_ = false; // why_ is a limit passed, not damage
    // Top-level blocks opened so far; zero tells "not a DAT" from "damaged".
    int blocks_ = 0;
    std::size_t games_ = 0;
};

// Empty when the text is UTF-8 without control bytes other than tabs and
// line ends, otherwise why not (with the line).
Text check_bytes(const std::string& text) {
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            ++line;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
            return Text("Dats", QT_TRANSLATE_NOOP("Dats", "binary data at line %1"),
                        {std::to_string(line)});
        // Gives the length of the character at `i`, so the loop steps by whole characters; 0 marks
        // bytes that form none.
        const std::size_t n = utf8CharLength(text, i);
        if (n == 0)
            return Text("Dats", QT_TRANSLATE_NOOP("Dats", "bytes that are not UTF-8 at line %1"),
                        {std::to_string(line)});
        i += n;
    }
    return Text(std::string());
}

} // namespace

bool looks_like_clrmamepro(const char* data, std::size_t size) {
    const char* p = data;
    const char* end = data + size;
    if (starts_with(p, size, "\xEF\xBB\xBF"))
        p += 3;
    for (;;) {
        while (p != end && is_space(*p))
            ++p;
        if (p != end && (*p == '#' || (*p == '/' && p + 1 != end && p[1] == '/'))) {
            while (p != end && *p != '\n')
                ++p;
            // The comment stopped before its line end, so the next round skips that as space and
            // looks for another comment.
            continue;
        }
        break;
    }
    const char* word = p;
    while (p != end && std::isalpha(static_cast<unsigned char>(*p)))
        ++p;
    const std::string first = lower(std::string(word, p));
    while (p != end && is_space(*p))
        ++p;
    // The bracket is required, so prose such as "Game over" is turned down while "game (" and
    // "GAME(" are accepted.
    return p != end && *p == '(' &&
           (first == "clrmamepro" || first == "emulator" || first == "game" || first == "machine" ||
            first == "resource");
}

DatReadResult parse_dat_clrmamepro(const char* data, std::size_t size,
                                   const std::string& fallback) {
    DatReadResult result;
    // Comes first so that an oversized text is turned down before check_bytes gets its full copy.
    if (!fits_dat_limit(result, size))
        return result;
    if (starts_with(data, size, "\xEF\xBB\xBF")) {
        // Left in, the byte order mark would join the first word, and a header block would be
        // skipped as one of unknown kind.
        data += 3;
        size -= 3;
    }
    // Trailing 0x1A bytes, the old DOS end-of-file mark, are dropped because check_bytes would
    // refuse them as binary data. One in the middle of the text is still refused.
    while (size > 0 && data[size - 1] == '\x1A')
        --size;
    // Runs before the Reader, so names and values taken from the text are known to be UTF-8.
    if (Text why = check_bytes(std::string(data, size)); !empty(why)) {
        refuse(result,
               Text("Dats", QT_TRANSLATE_NOOP("Dats", "is damaged (clrmamepro: %1)"), {why}));
        return result;
    }
    Reader reader(data, size, result);
    if (Text why = reader.read(); !empty(why))
        refuse(result, std::move(why));
    // Reached after a refused reading as well as a good one; only the size and byte checks return
    // earlier.
    return finish_read(result, fallback);
}

} // namespace quelpa
