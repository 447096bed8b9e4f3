// quelpa-emu: the emulated reader/writer as a FUSE file system.
//
// Every file is served with direct_io, so the kernel caches nothing and every
// read reaches the device model (which computes DUMP.ROM and VARNOKIO.DMP
// afresh); O_DIRECT opens work for the same reason. Complete CMD.CMD blocks
// run inside the write call, before it returns. The loop is single-threaded:
// requests are handled one at a time, in the order they arrive.

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "device.h"
#include "options.h"
#include "version/version.h"

using namespace quelpa;
using namespace quelpa::emu;

namespace {

// Builds an emulated device with its card from the command line and serves it as a small FUSE
// folder until a signal or an unmount ends the loop. main fills the globals below before the loop
// starts; the callbacks are plain functions and reach the device and the link through them. The
// pointers refer to locals of main, so the file system must be destroyed before main returns.
// Callbacks go through device(), which first applies pending control lines, and then turn the
// device's results into FUSE return values. Reads and writes also report their byte counts to the
// link, which charges the modelled time.
Device* g_device = nullptr;
// The time model; waits nothing when it is off.
ModelledLink* g_link = nullptr;
// The contents of .windows-label; empty when it is not served.
std::string g_windows_label;

// The control file (--control) and how much of it has been acted on.
std::string g_control_path;
// Byte offset just past the last complete line handled. It starts at 0, so lines already in the
// file at start are carried out by the first poll.
std::streamoff g_control_done = 0;

// Acts on the lines appended to the control file since the last look: the
// test's hand taking a card out or putting the next one in. Runs before
// every request, so a line written before a file call acts before it.
void poll_control() {
    if (g_control_path.empty())
        return;
    // Opened afresh on each poll, so the file may appear after the start; until then the poll does
    // nothing and the offset stays put.
    std::ifstream in(g_control_path, std::ios::binary);
    if (!in || !in.seekg(g_control_done))
        return;
    std::string line;
    while (std::getline(in, line)) {
        // getline sets eof when the text ends without a newline. With "out\nin" the first line
        // moves the offset to 4 and "in" stays unconsumed; once its newline is written, a later
        // poll starts at 4 and acts on it.
        if (in.eof())
            break; // a line still being written
        // The 1 is for the newline that getline drops. The offset moves before the line is acted
        // on, so an unknown line is reported once and not on each poll.
        g_control_done += static_cast<std::streamoff>(line.size() + 1);
        if (line == "out")
            g_device->remove_card();
        else if (line == "in")
            g_device->insert_next_card();
        else if (!line.empty())
            std::cerr << "quelpa-emu: control: unknown line \"" << line << "\"\n";
    }
}

// The way callbacks get at the device: each call polls again, so the card may differ between two
// calls within one request. Requests answered without the device, such as statfs or the attributes
// of the root, do not poll.
Device& device() {
    poll_control();
    return *g_device;
}

bool is_windows_label(const char* path) {
    return !g_windows_label.empty() && std::strcmp(path, "/.windows-label") == 0;
}

// Maps a FUSE path to a device file. Only names directly under the root qualify: "/CMD.CMD" is
// looked up as "CMD.CMD", while "/a/b" fails on its second slash. Whether the file is there at the
// moment is a separate question, put to file_present.
std::optional<DeviceFile> file_of(const char* path) {
    if (path[0] != '/' || std::strchr(path + 1, '/'))
        return std::nullopt;
    return device_file_by_name(path + 1);
}

void* emu_init(fuse_conn_info*, fuse_config* config) {
    config->direct_io = 1;
    config->kernel_cache = 0;
    // Zero timeouts make the kernel ask again for names and attributes, so a card change that
    // alters a file's presence or size shows at the next lookup.
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 0;
    return nullptr;
}

int emu_getattr(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    st->st_uid = getuid();
    st->st_gid = getgid();
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (is_windows_label(path)) {
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(g_windows_label.size());
        return 0;
    }
    const auto file = file_of(path);
    if (!file || !device().file_present(*file))
        return -ENOENT;
    // The mode bits match what open_file enforces: the command file is the one that can be opened
    // for writing.
    st->st_mode = S_IFREG | (*file == DeviceFile::Command ? 0666 : 0444);
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(device().file_size(*file));
    st->st_blksize = 512;
    // Rounded up to whole 512-byte blocks: 512 bytes give 1, 513 give 2.
    st->st_blocks = (st->st_size + 511) / 512;
    return 0;
}

int emu_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    // Offset 0 in each fill call tells FUSE that the whole listing is delivered in one pass, so no
    // position has to be kept between calls.
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (DeviceFile f : {DeviceFile::Command, DeviceFile::Dump, DeviceFile::Info})
        if (device().file_present(f))
            fill(buffer, device_file_name(f), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    if (!g_windows_label.empty())
        fill(buffer, ".windows-label", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

// Shared by open and create; returns 0 or a negative errno. Absence is tested before the access
// fault, so a missing file gives ENOENT even with that fault on.
int open_file(const char* path, fuse_file_info* fi, bool truncate) {
    if (is_windows_label(path))
        return (fi->flags & O_ACCMODE) == O_RDONLY && !truncate ? 0 : -EACCES;
    const auto file = file_of(path);
    if (!file || !device().file_present(*file))
        return -ENOENT;
    if (device().config().faults.access_denied)
        return -EACCES;
    fi->direct_io = 1;
    fi->keep_cache = 0;
    const int access = fi->flags & O_ACCMODE;
    // A read-only open ends here, before any truncation is considered, so it leaves the command
    // file's contents alone.
    if (access == O_RDONLY)
        return 0;
    if (*file != DeviceFile::Command)
        return -EACCES;
    return device().open_command(truncate || (fi->flags & O_TRUNC) != 0);
}

int emu_open(const char* path, fuse_file_info* fi) { return open_file(path, fi, false); }

int emu_create(const char* path, mode_t, fuse_file_info* fi) {
    // The device takes no files of its own; CMD.CMD always exists.
    const auto file = file_of(path);
    if (!file)
        return -EACCES;
    return open_file(path, fi, true);
}

int emu_truncate(const char* path, off_t size, fuse_file_info*) {
    const auto file = file_of(path);
    if (!file || !device().file_present(*file))
        return -ENOENT;
    if (*file != DeviceFile::Command)
        return -EACCES;
    return device().truncate_command(static_cast<std::uint64_t>(size));
}

int emu_read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (is_windows_label(path)) {
        if (offset < 0 || static_cast<std::size_t>(offset) >= g_windows_label.size())
            return 0;
        // Clips the read to what is left: with a 4-byte label, offset 3 and size 4096 copy 1 byte.
        // Offsets at or past the end returned 0 above, which also keeps this subtraction from
        // wrapping.
        const std::size_t n =
            std::min(size, g_windows_label.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, g_windows_label.data() + offset, n);
        return static_cast<int>(n);
    }
    const auto file = file_of(path);
    if (!file)
        return -ENOENT;
    const long n = device().read(*file, reinterpret_cast<std::uint8_t*>(buffer), size,
                                 static_cast<std::uint64_t>(offset));
    // Charged after the device has answered, by the bytes really delivered; a failed read counts
    // as a request of 0 bytes. In the single-threaded loop a wait here also holds up the requests
    // behind it.
    g_link->read(n > 0 ? static_cast<std::uint64_t>(n) : 0);
    return static_cast<int>(n);
}

int emu_write(const char* path, const char* data, size_t size, off_t offset, fuse_file_info*) {
    const auto file = file_of(path);
    if (!file || *file != DeviceFile::Command)
        return -EACCES;
    // The chip programs while the device runs the command: the model
    // charges its time with the write that carried it.
    auto* flash = dynamic_cast<FlashCard*>(&device().card());
    // Null when the card in the slot is not a flash card; the count is then 0.
    const std::uint64_t before = flash ? flash->programmed_bytes() : 0;
    const long n = device().write_command(reinterpret_cast<const std::uint8_t*>(data), size,
                                          static_cast<std::uint64_t>(offset));
    // Looked up again because the card may have been changed since the first lookup, which would
    // leave the old pointer aimed at a card no longer in the slot.
    flash = dynamic_cast<FlashCard*>(&device().card());
    const std::uint64_t after = flash ? flash->programmed_bytes() : before;
    // The difference is what this write programmed: 1000 before and 1512 after charge 512 bytes. A
    // newly inserted card can have a lower count, and the unsigned subtraction would then wrap to
    // a huge figure, hence the 0.
    g_link->write(size, after >= before ? after - before : 0);
    return static_cast<int>(n);
}

// Nothing is buffered on this side, so there is nothing left to push out.
int emu_fsync(const char*, int, fuse_file_info*) { return 0; }
int emu_flush(const char*, fuse_file_info*) { return 0; }
int emu_release(const char* path, fuse_file_info* fi) {
    const auto file = file_of(path);
    // Only handles that could write count as a close for the time model; readers of the command
    // file do not.
    if (file && *file == DeviceFile::Command && (fi->flags & O_ACCMODE) != O_RDONLY)
        g_link->close();
    return 0;
}
// Accepts new times and drops them, so tools that set them after copying do not fail.
int emu_utimens(const char* path, const timespec*, fuse_file_info*) {
    return file_of(path) ? 0 : -ENOENT;
}

int emu_statfs(const char*, struct statvfs* st) {
    std::memset(st, 0, sizeof *st);
    st->f_bsize = 512;
    st->f_frsize = 512;
    // 2 MiB in 512-byte blocks, 4096 in all. The free counts stay 0 from the memset, so the volume
    // reports no free space.
    st->f_blocks = 2 * 1024 * 1024 / 512;
    st->f_namemax = 255;
    return 0;
}

// Empty folder: only "." and "..". Errors count as not empty.
bool folder_is_empty(const std::string& path, std::string& error) {
    DIR* d = opendir(path.c_str());
    if (!d) {
        error = std::string("cannot open mount folder: ") + std::strerror(errno);
        return false;
    }
    bool empty = true;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            empty = false;
    closedir(d);
    if (!empty)
        error = "the mount folder is not empty";
    return empty;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    EmulatorOptions options;
    std::string error;
    if (!parse_options(args, options, error)) {
        std::cerr << "quelpa-emu: " << error << "\nTry 'quelpa-emu --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "quelpa-emu " << quelpa::version_text() << "\n";
        return 0;
    }
    // Checked before mounting, since a mount would hide whatever the folder holds.
    if (!folder_is_empty(options.mountpoint, error)) {
        std::cerr << "quelpa-emu: " << options.mountpoint << ": " << error << "\n";
        return 1;
    }
    if (!options.key_given)
        options.device.key = random_key();
    options.device.keep_trace = false; // a long session would only grow it

    // Declared ahead of the card and the device that are handed it, so it is destroyed after them.
    SystemClock clock;
    std::unique_ptr<Card> card = make_card(options, clock, error);
    if (!card) {
        std::cerr << "quelpa-emu: " << error << "\n";
        return 1;
    }
    // Taken now because the card is moved into the device on the next line; the start message
    // needs it later.
    const std::string description = card->describe();
    Device emulated(options.device, std::move(card), clock);
    g_device = &emulated;
    for (const NextCard& next : options.next_cards) {
        std::unique_ptr<Card> queued = make_next_card(options, next, clock, error);
        if (!queued) {
            std::cerr << "quelpa-emu: " << error << "\n";
            return 1;
        }
        emulated.queue_card(std::move(queued));
    }
    emulated.set_auto_change(options.auto_out_ms, options.auto_in_ms);
    g_control_path = options.control_path;
    if (!options.removed_dir.empty()) {
        emulated.set_removal_hook([dir = options.removed_dir, count = 0](const Card& out) mutable {
            // Other kinds of card are skipped before the counter moves, so the numbers in the file
            // names count flash cards alone. The counter lives in the lambda and restarts with the
            // program, so a later run overwrites files of the same number.
            const auto* flash = dynamic_cast<const FlashCard*>(&out);
            if (!flash)
                return;
            const std::string path = dir + "/card-" + std::to_string(++count) + ".bin";
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(flash->array().data()),
                       static_cast<std::streamsize>(flash->array().size()));
            if (!file)
                std::cerr << "quelpa-emu: cannot save " << path << "\n";
        });
    }
    ModelledLink link(options.timing);
    g_link = &link;
    // The added newline keeps the string non-empty even for an empty label, and a non-empty string
    // is what switches the file on.
    if (options.windows_label)
        g_windows_label = options.device.label + "\n";

    // Zeroed first, so operations not assigned below, such as unlink or mkdir, are refused by
    // FUSE.
    fuse_operations ops{};
    ops.init = emu_init;
    ops.getattr = emu_getattr;
    ops.readdir = emu_readdir;
    ops.open = emu_open;
    ops.create = emu_create;
    ops.truncate = emu_truncate;
    ops.read = emu_read;
    ops.write = emu_write;
    ops.fsync = emu_fsync;
    ops.flush = emu_flush;
    ops.release = emu_release;
    ops.utimens = emu_utimens;
    ops.statfs = emu_statfs;

    const std::string mount_options =
        "fsname=quelpa-emu:" + options.device.label + ",subtype=quelpa-emu";
    fuse_args fargs = FUSE_ARGS_INIT(0, nullptr);
    // FUSE takes the first argument as the program name and parses options from the second on.
    fuse_opt_add_arg(&fargs, argv[0]);
    fuse_opt_add_arg(&fargs, "-o");
    fuse_opt_add_arg(&fargs, mount_options.c_str());

    fuse* fs = fuse_new(&fargs, &ops, sizeof ops, nullptr);
    fuse_opt_free_args(&fargs);
    if (!fs) {
        std::cerr << "quelpa-emu: cannot set up the file system\n";
        return 1;
    }
    // From here on, each failure undoes the steps already taken, in reverse order.
    if (fuse_mount(fs, options.mountpoint.c_str()) != 0) {
        std::cerr << "quelpa-emu: cannot mount at " << options.mountpoint
                  << " (is /dev/fuse present and fusermount3 installed?)\n";
        fuse_destroy(fs);
        return 1;
    }
    fuse_session* session = fuse_get_session(fs);
    // Makes an interrupt or termination signal end fuse_loop, so the cleanup below runs and the
    // folder is not left mounted.
    if (fuse_set_signal_handlers(session) != 0) {
        std::cerr << "quelpa-emu: cannot install signal handlers\n";
        fuse_unmount(fs);
        fuse_destroy(fs);
        return 1;
    }
    if (options.timing.enabled)
        std::cerr << "quelpa-emu: time model: " << options.timing.bytes_per_s << " bytes/s, "
                  << options.timing.request_us << " us a request, "
                  << options.timing.program_us_per_byte << " us a programmed byte, erases "
                  << options.timing.sector_erase_ms << " ms a sector, "
                  << options.timing.chip_erase_ms << " ms the chip, scale "
                  << options.timing.scale << "\n";
    std::cerr << "quelpa-emu: " << description << ", label " << options.device.label
              << ", mounted at " << options.mountpoint << "\n";
    const int loop = fuse_loop(fs);
    // The card still in the slot is saved with the others.
    if (!options.removed_dir.empty())
        emulated.remove_card();
    fuse_remove_signal_handlers(session);
    fuse_unmount(fs);
    fuse_destroy(fs);
    std::cerr << "quelpa-emu: unmounted " << options.mountpoint << "\n";
    if (options.timing.enabled) {
        const LinkCounters& c = link.counters();
        std::cerr << "quelpa-emu: link: reads " << c.reads << " (" << c.read_bytes
                  << " bytes), writes " << c.writes << " (" << c.write_bytes << " bytes), closes "
                  << c.closes << ", programmed " << c.programmed_bytes << " bytes, modelled "
                  << static_cast<long long>(c.waited_us / 1000) << " ms\n";
    }
    // The loop gives the number of the signal that ended it, or -errno.
    return loop >= 0 ? 0 : 1;
}
