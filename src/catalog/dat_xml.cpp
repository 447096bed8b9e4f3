// Logiqx XML DATs, read with expat.
#include "catalog/user_dats.h"

#include <cstring>
#include <string>
#include <vector>

#include <expat.h>

#include "catalog/dat_fields.h"

namespace quelpa {

namespace {

using namespace dat_fields;

// What a file that is neither format is told: every DAT format read is named.
constexpr char kNotADat[] =
    QT_TRANSLATE_NOOP("Dats", "is not a DAT; only Logiqx XML and clrmamepro DATs are read");

// What the expat callbacks share, passed to them as user data. `path` includes the element being
// read, so its size is the depth: a ROM at datafile/game/rom has 3. parse_dat_xml creates and
// frees `parser`.
struct XmlState {
    XML_Parser parser = nullptr;
    DatReadResult* result = nullptr;
    std::vector<std::string> path; // element names from the root
    std::string text;              // character data of a header field
    std::string game;              // the game being read
    Text error{std::string()};     // set when the parser was stopped
    bool root_seen = false;

    // A callback cannot return a failure, so the reason is kept for parse_dat_xml to read after
    // XML_Parse. The first reason stays, since expat may still make some calls after a stop.
    // XML_FALSE means that the parse cannot be resumed.
    void stop(Text why) {
        if (empty(error))
            error = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
};

// expat gives names and values by turns, ended by a null: a name at i, its value at i + 1. The
// value belongs to expat and lasts only for the callback; null means the attribute is absent.
const char* attribute(const XML_Char** attrs, const char* name) {
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0)
            return attrs[i + 1];
    return nullptr;
}

// The fields only borrow expat's strings, so add_rom has to run inside the callback. When it
// returns false the whole read stops, not just this ROM.
void read_rom(XmlState& s, const XML_Char** attrs) {
    RomFields f;
    f.name = attribute(attrs, "name");
    f.size = attribute(attrs, "size");
    f.crc = attribute(attrs, "crc");
    f.md5 = attribute(attrs, "md5");
    f.sha1 = attribute(attrs, "sha1");
    f.status = attribute(attrs, "status");
    Text why{std::string()};
    if (!add_rom(*s.result, s.game, f, why))
        s.stop(why);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto& s = *static_cast<XmlState*>(data);
    // An empty path means that this is the root. A wrong root is not pushed.
    if (s.path.empty()) {
        if (std::strcmp(name, "datafile") != 0) {
            s.stop(Text("Dats",
                        QT_TRANSLATE_NOOP("Dats", "not a DAT: its first element is <%1>, not "
                                                  "<datafile>"),
                        {clean_text(name)}));
            return;
        }
        s.root_seen = true;
    }
    s.path.emplace_back(name);
    // Text before a child element is dropped: a header name made of A, a child element and B ends
    // as "B".
    s.text.clear();
    const std::size_t depth = s.path.size();
    // A ROM is read only directly under a game or machine that is itself directly under the root.
    // A game without a name sets an empty one, so its ROMs do not get the previous game's.
    if (depth == 2 && (s.path[1] == "game" || s.path[1] == "machine")) {
        const char* game = attribute(attrs, "name");
        s.game = clean_text(game ? game : "");
    } else if (depth == 3 && s.path[2] == "rom" &&
               (s.path[1] == "game" || s.path[1] == "machine")) {
        read_rom(s, attrs);
    }
}

// The field is stored before the pop, while `path` still ends with the element being closed. A
// field given twice keeps the later text.
void XMLCALL on_end(void* data, const XML_Char*) {
    auto& s = *static_cast<XmlState*>(data);
    if (s.path.size() == 3 && s.path[1] == "header") {
        DatFile& dat = s.result->dat;
        const std::string& field = s.path[2];
        if (field == "name")
            dat.name = clean_text(s.text);
        else if (field == "version")
            dat.version = clean_text(s.text);
        else if (field == "description")
            dat.description = clean_text(s.text);
    }
    s.text.clear();
    // expat can still report the end of an empty root element that on_start refused, and then
    // there is nothing to pop.
    if (!s.path.empty())
        s.path.pop_back();
}

// expat may deliver one text in several pieces, so they are appended. The limit is tested before
// each piece, so the last one taken may go past it.
void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<XmlState*>(data);
    if (s.path.size() == 3 && s.path[1] == "header" && s.text.size() < 4 * kMaxText)
        s.text.append(text, static_cast<std::size_t>(length));
}

// A DAT declares no entities: refusing every declaration keeps entity
// expansion (and its blow-ups) out of the reading.
void XMLCALL on_entity_declaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
    static_cast<XmlState*>(data)->stop(Text(
        "Dats", QT_TRANSLATE_NOOP("Dats", "declares XML entities, which a DAT has no use for")));
}

// What expat found wrong, in words the window translates: the errors a
// damaged or foreign file gives, worded as expat words them in English; null
// for the rest.
const char* xml_error_words(XML_Error code) {
    // QT_TRANSLATE_NOOP only marks the words for translation and leaves the literal as it is;
    // parse_dat_xml wraps them in a Text.
    switch (code) {
    case XML_ERROR_NO_MEMORY:
        return QT_TRANSLATE_NOOP("Dats", "out of memory");
    case XML_ERROR_SYNTAX:
        return QT_TRANSLATE_NOOP("Dats", "syntax error");
    case XML_ERROR_NO_ELEMENTS:
        return QT_TRANSLATE_NOOP("Dats", "no element found");
    case XML_ERROR_INVALID_TOKEN:
        return QT_TRANSLATE_NOOP("Dats", "not well-formed (invalid token)");
    case XML_ERROR_UNCLOSED_TOKEN:
        return QT_TRANSLATE_NOOP("Dats", "unclosed token");
    case XML_ERROR_PARTIAL_CHAR:
        return QT_TRANSLATE_NOOP("Dats", "partial character");
    case XML_ERROR_TAG_MISMATCH:
        return QT_TRANSLATE_NOOP("Dats", "mismatched tag");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QT_TRANSLATE_NOOP("Dats", "duplicate attribute");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QT_TRANSLATE_NOOP("Dats", "junk after document element");
    case XML_ERROR_UNDEFINED_ENTITY:
        return QT_TRANSLATE_NOOP("Dats", "undefined entity");
    case XML_ERROR_BAD_CHAR_REF:
        return QT_TRANSLATE_NOOP("Dats", "reference to invalid character number");
    case XML_ERROR_MISPLACED_XML_PI:
        return QT_TRANSLATE_NOOP("Dats", "XML or text declaration not at start of entity");
    case XML_ERROR_UNKNOWN_ENCODING:
        return QT_TRANSLATE_NOOP("Dats", "unknown encoding");
    case XML_ERROR_INCORRECT_ENCODING:
        return QT_TRANSLATE_NOOP("Dats", "encoding specified in XML declaration is incorrect");
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return QT_TRANSLATE_NOOP("Dats", "unclosed CDATA section");
    case XML_ERROR_XML_DECL:
        return QT_TRANSLATE_NOOP("Dats", "XML declaration not well-formed");
    default:
        return nullptr;
    }
}

} // namespace

DatReadResult parse_dat_xml(const char* data, std::size_t size, const std::string& fallback) {
    DatReadResult result;
    // Comes before `size` is narrowed to the int that XML_Parse takes.
    if (!fits_dat_limit(result, size))
        return result;
    XmlState state;
    state.result = &result;
    // With no encoding given here, expat works it out from the document.
    state.parser = XML_ParserCreate(nullptr);
    if (!state.parser) {
        refuse(result, Text("Dats", QT_TRANSLATE_NOOP("Dats", "cannot be read: out of memory")));
        return result;
    }
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, on_start, on_end);
    XML_SetCharacterDataHandler(state.parser, on_text);
    XML_SetEntityDeclHandler(state.parser, on_entity_declaration);
    // The DTD a DAT names (datafile.dtd on the web) is never fetched.
    XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // All the callbacks run inside this one call. XML_TRUE marks the data as the last piece, so a
    // file cut off in the middle is an error.
    const XML_Status status =
        XML_Parse(state.parser, data, static_cast<int>(size), XML_TRUE);
    // Tested before the status, because a stopped parser also returns an error, with a code that
    // says only that it was aborted.
    if (!empty(state.error)) {
        refuse(result, state.error);
    } else if (status != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(state.parser);
        const char* words = xml_error_words(code);
        const Text where(
            "Dats", QT_TRANSLATE_NOOP("Dats", " (XML: %1 at line %2)"),
            {words ? Text("Dats", words)
                   : Text("Dats", QT_TRANSLATE_NOOP("Dats", "the XML is not well-formed")),
             std::to_string(XML_GetCurrentLineNumber(state.parser))});
        // Once the root was accepted the file is a damaged DAT; a failure before that, as with
        // plain text, means it is no DAT at all.
        refuse(result,
               joined(state.root_seen ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "is damaged"))
                                      : Text("Dats", kNotADat),
                      where));
        // A rarer error keeps expat's own words on the command line.
        if (!words)
            result.error = english(
                joined(state.root_seen ? Text("Dats", "is damaged") : Text("Dats", kNotADat),
                       Text("Dats", " (XML: %1 at line %2)",
                            {std::string(XML_ErrorString(code)),
                             std::to_string(XML_GetCurrentLineNumber(state.parser))})));
    } else if (!state.root_seen) {
        refuse(result, Text("Dats", kNotADat));
    }
    // Freed only now, since the error code and line number above are read from it.
    XML_ParserFree(state.parser);
    return finish_read(result, fallback);
}

} // namespace quelpa
