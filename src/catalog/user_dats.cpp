// Reading a DAT file: a .zip is unpacked, then the format is told by what
// the text starts with (dat_xml.cpp, dat_clrmamepro.cpp).
#include "catalog/user_dats.h"

#include <cstring>

#include <zip.h>

#include "catalog/dat_clrmamepro.h"
#include "catalog/dat_fields.h"

namespace quelpa {

namespace {

using namespace dat_fields;

// The DAT inside a .zip held in memory, into `out`; empty on success,
// otherwise why not, and in `library` what libzip said (for the command
// line: the window says it in words of its own).
Text unzip_dat(const std::vector<char>& zipped, std::vector<char>& out, std::string& member,
               std::string& library) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `zipped`, which must
    // stay alive and unchanged until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return Text("Dats", QT_TRANSLATE_NOOP("Dats", "cannot be read as a .zip"));
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // The message is copied before zip_error_fini, which may free it. The source is freed here
        // because libzip takes it over only when the open succeeds.
        library = zip_error_strerror(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        return Text("Dats", QT_TRANSLATE_NOOP("Dats", "is not a usable .zip"));
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<zip_uint64_t> dats, files;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // Folder entries end in '/' and are passed over. The test of `*name` keeps strlen - 1 from
        // wrapping round on an empty name.
        if (!name || (*name && name[std::strlen(name) - 1] == '/'))
            continue;
        files.push_back(static_cast<zip_uint64_t>(i));
        if (ends_with_nocase(name, ".dat") || ends_with_nocase(name, ".xml") ||
            ends_with_nocase(name, ".txt"))
            dats.push_back(static_cast<zip_uint64_t>(i));
    }
    Text why{std::string()};
    // Members with a DAT extension go before all others: list.dat beside cover.jpg picks list.dat,
    // and a lone file without an extension is picked too. A list.dat beside readme.txt counts as
    // two and is refused.
    const std::vector<zip_uint64_t>& pick = dats.empty() ? files : dats;
    if (pick.size() != 1) {
        why = pick.empty()
                  ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "is a .zip with no file in it"))
                  : Text("Dats",
                         QT_TRANSLATE_NOOP(
                             "Dats", "is a .zip with %1 DATs in it; unpack the one to import"),
                         {std::to_string(pick.size())});
    } else {
        member = clean_text(zip_get_name(archive, pick[0], 0));
        zip_stat_t st;
        zip_stat_init(&st);
        // Stays null in each branch that refuses the DAT, so the reading below runs only after a
        // successful open.
        zip_file_t* file = nullptr;
        // st.size means something only when ZIP_STAT_SIZE is set. It is held against kMaxDatBytes
        // before it sizes the buffer, which bounds the memory a .zip can ask for.
        if (zip_stat_index(archive, pick[0], 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            why = Text("Dats", QT_TRANSLATE_NOOP("Dats", "is a .zip whose DAT cannot be read"));
        else if (st.size > static_cast<zip_uint64_t>(kMaxDatBytes))
            why = Text("Dats",
                       QT_TRANSLATE_NOOP("Dats", "holds a DAT of %1 bytes, more than the %2 a DAT "
                                                 "is read up to"),
                       {std::to_string(st.size), std::to_string(kMaxDatBytes)});
        else if (!(file = zip_fopen_index(archive, pick[0], 0))) {
            library = zip_strerror(archive);
            why = Text("Dats", QT_TRANSLATE_NOOP("Dats", "is a .zip whose DAT cannot be unpacked"));
        }
        if (file) {
            // The size the .zip claims is checked as it is read: one byte
            // more than it said is refused as well.
            out.assign(static_cast<std::size_t>(st.size) + 1, '\0');
            std::size_t got = 0;
            for (;;) {
                // One call may give fewer bytes than asked for, hence the loop. For a claimed size
                // of 1000 the buffer has 1001 bytes: 1000 and then 0 is a proper end, 1001 is
                // refused. Leaving when the buffer is full also means a read of zero bytes, which
                // would look like the end, is never asked for.
                const zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
                if (n < 0) {
                    library = zip_file_strerror(file);
                    why = Text("Dats", QT_TRANSLATE_NOOP("Dats", "is a .zip whose DAT is damaged"));
                    break;
                }
                if (n == 0)
                    break;
                got += static_cast<std::size_t>(n);
                if (got == out.size()) {
                    why = Text("Dats", QT_TRANSLATE_NOOP(
                                           "Dats", "is a .zip whose DAT is larger than it says"));
                    break;
                }
            }
            out.resize(got);
            zip_fclose(file);
        }
    }
    // Frees the archive and the source it took over without writing anything. The member has to be
    // closed before this.
    zip_discard(archive);
    return why;
}

} // namespace

DatReadResult read_dat_bytes(std::vector<char> bytes, const std::string& file_name) {
    std::string name = file_name;
    // The second signature is the end record a .zip without members starts with, so an empty
    // archive gets the .zip reasons and not an XML error.
    if (starts_with(bytes.data(), bytes.size(), "PK\x03\x04") ||
        starts_with(bytes.data(), bytes.size(), "PK\x05\x06")) {
        std::vector<char> unpacked;
        std::string member, library;
        Text why = unzip_dat(bytes, unpacked, member, library);
        if (!empty(why)) {
            DatReadResult result;
            refuse(result, std::move(why));
            // What libzip said goes only into the English `error`, after refuse has set it;
            // `reason` stays translatable.
            if (!library.empty())
                result.error += " (" + library + ")";
            return result;
        }
        // From here on the unpacked text stands in for the file, and the member's name for the
        // file's. The signature is not tested again, so a .zip inside a .zip is not unpacked.
        bytes.swap(unpacked);
        name = base_name(member);
    }
    if (looks_like_clrmamepro(bytes.data(), bytes.size()))
        return parse_dat_clrmamepro(bytes.data(), bytes.size(), name);
    return parse_dat_xml(bytes.data(), bytes.size(), name);
}

DatReadResult read_dat_file(const std::string& path) {
    DatReadResult result;
    std::vector<char> bytes;
    Text why{std::string()};
    std::string said;
    if (!read_bounded(path, bytes, why, kMaxDatBytes,
                      QT_TRANSLATE_NOOP("Dats", "is larger than the %1 bytes a DAT is read up to"),
                      &said)) {
        // refuse sets `error` as well, so the more exact words in `said` can replace it only
        // afterwards.
        refuse(result, Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1: %2"), {path, why}));
        if (!said.empty())
            result.error = path + ": " + said;
        return result;
    }
    result = read_dat_bytes(std::move(bytes), base_name(path));
    if (!result.ok) {
        // The English keeps the reader's own words (expat's, for a rare XML error).
        const std::string said = result.error;
        // Wraps the inner reason as an argument, so that the window can translate both parts. This
        // overwrites `error`, which is why its text was copied first and is put back behind the
        // path.
        refuse(result, Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1: %2"), {path, result.reason}));
        result.error = path + ": " + said;
    }
    return result;
}


} // namespace quelpa
